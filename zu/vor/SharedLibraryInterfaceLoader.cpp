/*
 * Gets a counted interface from a library's entry function and decides, from the returned pointer
 * and the shared status chain together, whether the caller receives it.
 */
#include "zu/vor/SharedLibraryInterfaceLoader.h"

#include "zu/vor/osdep/DebugOutput.h"

namespace zu {
namespace vor {

SharedLibraryInterfaceLoader::SharedLibraryInterfaceLoader(std::uint32_t interfaceId, StatusChain& status,
                                                           const NarrowString& entryName)
    : m_interfaceId(interfaceId), m_status(status), m_entryName(entryName) {
    // Starting from a failure code means that an entry which returns an object but leaves the
    // chain untouched counts as failed.
    m_status.reset(exception::k_GeneralFailure);
}

IRefCounted* SharedLibraryInterfaceLoader::getInterface(const osdep::SharedLibrary& library) {
    auto entry = reinterpret_cast<GetInterfaceFunction>(library.getFunctionPointer(m_entryName, true));
    if (entry == nullptr) {
        m_status.setCode(k_EntryNotFound);
        return nullptr;
    }
    IRefCounted* counted = entry(m_interfaceId, m_status);
    if (counted == nullptr) {
        return nullptr;
    }
    // Taken before the code is tested: a new object's count is 0, so the release() below brings it
    // from 1 to 0 and deletes it.
    counted->addRef();
    if (m_status.getCode() < 0) {
        counted->release();
        return nullptr;
    }
    return counted;
}

namespace sharedlibraryinterface {

// Reports only; the caller still has to release the interface.
void ReportUncastableInterface() noexcept {
    osdep::OutputReleaseAssertion(
        "false",
        "if getInterfaceFunc() succeeds, the returned pointer should be castable to the desired interface",
        "zu/vor/LoadSharedLibrary", 283);
}

} // namespace sharedlibraryinterface

} // namespace vor
} // namespace zu
