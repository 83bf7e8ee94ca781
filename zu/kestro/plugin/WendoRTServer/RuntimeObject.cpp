/*
 * Compares the requested identifier with the two it knows and hands out the same pointer for both;
 * the peer owes one Release for each successful answer.
 */
#include "zu/kestro/plugin/WendoRTServer/RuntimeObject.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

std::int32_t QueryRuntimeObject(IUnknown& object, const IID& iid, void** out) {
    if (out == nullptr) {
        return wendo::k_Fail;
    }
    if (iid == IID_IUnknown || iid == IID_IWENDOBROWSERRECEIVER) {
        *out = &object;
        object.AddRef();
        return wendo::k_OK;
    }
    *out = nullptr;
    return wendo::k_NoInterface;
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
