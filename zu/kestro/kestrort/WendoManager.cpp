/*
 * Ties the runtime's socket layer and its optional classifieds object to the lifetime of one
 * object.
 */
#include "zu/kestro/kestrort/WendoManager.h"

#include "zu/vor/StringBase.h"

#include "WendoRuntime.h"

namespace ubo {

const zu::vor::Guid EMPTY_SECID(zu::vor::WideString(u"{00000000-0000-0000-0000-000000000000}"));

WendoManager::WendoManager(bool startSockets, bool createClassifieds, bool, bool) noexcept
    : m_socketsStarted(startSockets), m_classifieds(nullptr) {
    if (startSockets) {
        WendoSocketStartup();
    }
    if (createClassifieds) {
        CreateWendoClassifieds(&m_classifieds);
    }
}

WendoManager::~WendoManager() {
    // Released before the socket cleanup, the reverse of the order of creation; still null when
    // none was asked for.
    if (m_classifieds != nullptr) {
        m_classifieds->Release();
        m_classifieds = nullptr;
    }
    if (m_socketsStarted) {
        WendoSocketCleanup();
    }
}

} // namespace ubo
