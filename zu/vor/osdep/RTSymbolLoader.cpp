#include "zu/vor/osdep/RTSymbolLoader.h"

#include "symLib.h"
#include "sysSymTbl.h"

namespace zu {
namespace vor {
namespace osdep {

namespace {

// The address of a name, or null when the table lacks it.
template <typename F>
F Find(const char* name) {
    void* value = nullptr;
    SYM_TYPE type = 0;
    if (symFindByName(sysSymTbl, name, &value, &type) != OK) {
        return nullptr;
    }
    return reinterpret_cast<F>(value);
}

} // namespace

RTSymbolLoader::RTSymbolLoader()
    : m_multiByteToWideChar(Find<MultiByteToWideCharFunction>("MultiByteToWideChar")),
      m_wideCharToMultiByte(Find<WideCharToMultiByteFunction>("WideCharToMultiByte")),
      m_enetGetNetworkDeviceCount(Find<EnetGetNetworkDeviceCountFunction>("enetGetNetworkDeviceCount")),
      m_enetGetIPAddressByIndex(Find<EnetGetIPAddressByIndexFunction>("enetGetIPAddressByIndex")),
      m_enetGetMACAddressByIndex(Find<EnetGetMACAddressByIndexFunction>("enetGetMACAddressByIndex")) {
    // A missing name is no failure: its null slot selects the built-in fallback.
    s_MultiByteToWideChar = m_multiByteToWideChar;
    s_WideCharToMultiByte = m_wideCharToMultiByte;
}

const RTSymbolLoader& RTSymbolLoader::instance() {
    static const RTSymbolLoader loaderInstance;
    return loaderInstance;
}

MultiByteToWideCharFunction SystemMultiByteToWideChar() noexcept {
    RTSymbolLoader::instance();
    return s_MultiByteToWideChar;
}

WideCharToMultiByteFunction SystemWideCharToMultiByte() noexcept {
    RTSymbolLoader::instance();
    return s_WideCharToMultiByte;
}

namespace {

// Makes every lookup while the module loads, before any of its threads runs.
struct SingletonInitializer {
    SingletonInitializer() { RTSymbolLoader::instance(); }
    static SingletonInitializer g_initializer;
};
SingletonInitializer SingletonInitializer::g_initializer;

} // namespace

} // namespace osdep
} // namespace vor
} // namespace zu
