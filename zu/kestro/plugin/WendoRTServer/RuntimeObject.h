// The counting and the interface answer that the server's objects held by the protocol runtime
// (browsers, process objects) share: the unknown interface and the browser receiver's, which
// peers may ask either object for, each handed out with a reference added.
#pragma once

#include "WendoRuntime.h"
#include "zu/vor/osdep/AtomicInt32.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

// 0 with object and a reference for IID_IUnknown and IID_IWENDOBROWSERRECEIVER; null and
// 0x80004002 for any other identifier; 0x80004005 without an out pointer.
std::int32_t QueryRuntimeObject(IUnknown& object, const IID& iid, void** out);

// The new count; the release that reaches 0 deletes object.
template <typename T>
std::uint32_t ReleaseRuntimeObject(T* object, zu::vor::osdep::AtomicInt32& references) {
    const std::int32_t left = references.decrement();
    if (left == 0) {
        delete object;
    }
    return static_cast<std::uint32_t>(left);
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
