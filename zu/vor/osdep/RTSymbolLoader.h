// The optional system functions that the OS layer uses when the controller offers them, looked
// up by name in the system symbol table once, while the module loads.
#pragma once

#include "zu/vor/osdep/CodePageFunctions.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// The network adapter functions; each answers a negative value for failure.
// The number of adapters; the argument is 0.
using EnetGetNetworkDeviceCountFunction = std::int32_t (*)(std::int32_t reserved);
// The MAC address text of an adapter into text, whose size *length gives on entry.
using EnetGetMACAddressByIndexFunction = std::int32_t (*)(std::int32_t index, char* text,
                                                          std::int32_t* length);
// The dotted IPv4 address text of an adapter; the callers pass 0 for the three reserved
// arguments and a zero word.
using EnetGetIPAddressByIndexFunction = std::int32_t (*)(std::int32_t index, std::int32_t reserved1,
                                                         char* text, std::int32_t* length,
                                                         std::int32_t reserved2, std::uint32_t* word,
                                                         std::int32_t reserved3);

class RTSymbolLoader {
public:
    // The singleton, built by the first call: the module's static initialisation makes that
    // call, so it is complete before any thread of the module runs. Afterwards it only is read.
    static const RTSymbolLoader& instance();

    // Null when the system symbol table lacked the name at load.
    MultiByteToWideCharFunction multiByteToWideChar() const noexcept { return m_multiByteToWideChar; }
    WideCharToMultiByteFunction wideCharToMultiByte() const noexcept { return m_wideCharToMultiByte; }
    EnetGetNetworkDeviceCountFunction enetGetNetworkDeviceCount() const noexcept {
        return m_enetGetNetworkDeviceCount;
    }
    EnetGetIPAddressByIndexFunction enetGetIPAddressByIndex() const noexcept {
        return m_enetGetIPAddressByIndex;
    }
    EnetGetMACAddressByIndexFunction enetGetMACAddressByIndex() const noexcept {
        return m_enetGetMACAddressByIndex;
    }

    RTSymbolLoader(const RTSymbolLoader&) = delete;
    RTSymbolLoader& operator=(const RTSymbolLoader&) = delete;

private:
    RTSymbolLoader();

    MultiByteToWideCharFunction m_multiByteToWideChar = nullptr;
    WideCharToMultiByteFunction m_wideCharToMultiByte = nullptr;
    EnetGetNetworkDeviceCountFunction m_enetGetNetworkDeviceCount = nullptr;
    EnetGetIPAddressByIndexFunction m_enetGetIPAddressByIndex = nullptr;
    EnetGetMACAddressByIndexFunction m_enetGetMACAddressByIndex = nullptr;
};

} // namespace osdep
} // namespace vor
} // namespace zu
