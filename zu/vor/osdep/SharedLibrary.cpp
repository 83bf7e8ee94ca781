/*
 * Ties a loadable module to an object's lifetime. The system's loader and unloader are not linked
 * directly but looked up by name at each load and unload, so their absence shows as a PosixError
 * at that call. m_handle carries the state: load sets it, unload clears it, and 0 makes unload do
 * nothing. Copying loads the module again, while swap only exchanges the members, and assignment
 * is built from these two.
 */
#include "zu/vor/osdep/SharedLibrary.h"

#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/OSException.h"
#include "zu/vor/osdep/Path.h"

#include "symLib.h"
#include "sysSymTbl.h"
#include "vxLoadLibrary.h"
#include "zuRtFs.h"

#include <exception>
#include <utility>

namespace zu {
namespace vor {
namespace osdep {

namespace {

constexpr const char* k_SourceFile = "zu/vor/osdep/SharedLibrary";
// One number for each cause, so a missing function and one with a null address can be told apart
// in the error.
constexpr std::uint32_t k_NoLoaderLine = 299;
constexpr std::uint32_t k_NullLoaderLine = 303;
constexpr std::uint32_t k_NoUnloaderLine = 322;
constexpr std::uint32_t k_NullUnloaderLine = 326;
constexpr std::uint32_t k_NoSymbolLine = 345;
constexpr std::uint32_t k_DestructorLine = 280;

// A system function found by name; a missing name and a null address throw with their texts.
void* FindSystemFunction(const char* name, const char* missingText, std::uint32_t missingLine,
                         const char* nullText, std::uint32_t nullLine) {
    void* value = nullptr;
    SYM_TYPE type = 0;
    if (symFindByName(sysSymTbl, name, &value, &type) != OK) {
        throw PosixError(NarrowString(missingText), 0, k_SourceFile, missingLine);
    }
    if (value == nullptr) {
        throw PosixError(NarrowString(nullText), 0, k_SourceFile, nullLine);
    }
    return value;
}

} // namespace

WideString AppendLibraryExtension(const WideString& name) {
    if (name.empty()) {
        return name;
    }
    const WideString file = GetFileName(name);
    // Only the file part is searched, so a dot in a directory does not count: "/c/v1.2/mod"
    // becomes "/c/v1.2/mod.out".
    if (!file.empty() && file.find(u'.') == WideString::npos) {
        WideString completed(name);
        completed += u".out";
        return completed;
    }
    return name;
}

SharedLibrary::SharedLibrary() = default;

SharedLibrary::SharedLibrary(const WideString& name, bool unloadOnDestroy, bool unused)
    : m_name(AppendLibraryExtension(name)), m_unloadOnDestroy(unloadOnDestroy), m_unused(unused) {
    // A virtual call inside a constructor runs this class's own load, not an override.
    load();
}

// The handle is not copied, since both objects would then unload the same one. The copy can end up
// not loaded although its source is, when the loader answers 0.
SharedLibrary::SharedLibrary(const SharedLibrary& other)
    : m_name(other.m_name), m_unloadOnDestroy(other.m_unloadOnDestroy), m_unused(other.m_unused) {
    if (other.isLoaded()) {
        load();
    }
}

SharedLibrary& SharedLibrary::operator=(const SharedLibrary& other) {
    // The new module is loaded before the old one is given up, so a throw leaves this object
    // unchanged. After the swap the old handle and its old unload flag sit in copy, whose
    // destructor settles them.
    SharedLibrary copy(other);
    swap(copy);
    return *this;
}

SharedLibrary::~SharedLibrary() {
    if (!m_unloadOnDestroy) {
        return;
    }
    // An exception leaving a destructor would end the program, so the PosixError that unload can
    // throw stops here.
    try {
        unload();
    } catch (const std::exception& e) {
        ReportUnexpectedException(&e, k_SourceFile, k_DestructorLine);
    } catch (...) {
        ReportUnexpectedException(nullptr, k_SourceFile, k_DestructorLine);
    }
}

void SharedLibrary::load() {
    if (m_name.empty()) {
        return;
    }
    auto loadLibrary = reinterpret_cast<VX_LOAD_LIBRARY_FUNC>(FindSystemFunction(
        "VxLoadLibraryFromPath", "SharedLibrary::load got error loading library loader symbol",
        k_NoLoaderLine, "SharedLibrary::load loaded symbol OK but value was NULL", k_NullLoaderLine));
    const NarrowString path(m_name);
    // The temporary host path lives until the end of this statement, which covers the call. The
    // answer overwrites m_handle without releasing an earlier one.
    m_handle = loadLibrary(zuRtHostPath(path.c_str()).c_str(), 0);
}

void SharedLibrary::unload() {
    if (m_handle == 0) {
        return;
    }
    auto freeLibrary = reinterpret_cast<VX_FREE_LIBRARY_FUNC>(FindSystemFunction(
        "VxFreeLibrary", "SharedLibrary::unload got error loading library unloader symbol", k_NoUnloaderLine,
        "SharedLibrary::unload loaded symbol OK but value was NULL", k_NullUnloaderLine));
    freeLibrary(m_handle, 0);
    // Cleared last: when the lookup above throws, the handle is still held and unload can be tried
    // again.
    m_handle = 0;
}

void* SharedLibrary::getFunctionPointer(const NarrowString& symbol, bool nullWhenMissing) const {
    void* value = nullptr;
    SYM_TYPE type = 0;
    if (symFindByName(sysSymTbl, symbol.c_str(), &value, &type) == OK) {
        // A name found with a null address is returned as it is, unlike in FindSystemFunction,
        // which throws for it.
        return value;
    }
    if (nullWhenMissing) {
        return nullptr;
    }
    throw PosixError(NarrowString("SharedLibrary::getFunctionPointer failed"), 0, k_SourceFile,
                     k_NoSymbolLine);
}

void* SharedLibrary::getFunctionPointer(const WideString& symbol, bool nullWhenMissing) const {
    return getFunctionPointer(NarrowString(symbol), nullWhenMissing);
}

// Handle and unload flag must change sides together, or a module would be unloaded, or kept, by
// the other object's rule.
void SharedLibrary::swap(SharedLibrary& other) noexcept {
    m_name.swap(other.m_name);
    std::swap(m_handle, other.m_handle);
    std::swap(m_unloadOnDestroy, other.m_unloadOnDestroy);
    std::swap(m_unused, other.m_unused);
}

} // namespace osdep
} // namespace vor
} // namespace zu
