// Obtaining an interface from a run-time loaded library through its exported entry.
//
// The entry is found by name in the system symbol table, which is global: any loaded module
// that exports the name answers, whether or not it is the library just opened. It is called
// with the interface id and the caller's status chain, and its answer counts only when the
// chain's code is then 0 or more.
//
// Two forms:
// - SharedLibraryInterfaceLoader: one lookup and call of the entry for an opened library;
// - SharedLibraryInterface<I>: the holder of a library and of one interface I from it, which
//   finds the library (in the system directory, then by its bare name), narrows the interface
//   to I and keeps the module loaded as long as it holds the interface.
#pragma once

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Noncopyable.h"
#include "zu/vor/RefCounted.h"
#include "zu/vor/StatusChain.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/Path.h"
#include "zu/vor/osdep/SharedLibrary.h"

#include <cstdint>
#include <type_traits>

namespace zu {
namespace vor {

// A library's exported entry. The id is an unsigned long because the entry's name, mangled
// with its parameter types, must be the library's own.
using GetInterfaceFunction = IRefCounted* (*)(unsigned long interfaceId, StatusChain& status);

// The chain's code when the entry is not found.
constexpr std::int32_t k_EntryNotFound = exception::ErrorCode(0x8ABC7021u);

class SharedLibraryInterfaceLoader {
public:
    // Keeps the id, the chain (which must outlive the loader) and the entry's name, and starts
    // the chain afresh: links and message freed, code 0x80004005.
    SharedLibraryInterfaceLoader(std::uint32_t interfaceId, StatusChain& status,
                                 const NarrowString& entryName);

    // Looks the entry up. Missing: the chain's code becomes 0x8ABC7021 (message freed) and the
    // answer is null. Otherwise the entry is called and a reference taken on what it returns;
    // that is returned, with the one reference held for the caller, when the chain's code is
    // 0 or more, and released (null returned) when it is negative.
    IRefCounted* getInterface(const osdep::SharedLibrary& library);

private:
    std::uint32_t m_interfaceId;
    StatusChain& m_status;
    NarrowString m_entryName;
};

namespace sharedlibraryinterface {
// Reports an interface that the entry returned but that is not of the type asked for.
void ReportUncastableInterface() noexcept;
} // namespace sharedlibraryinterface

// The holder of one library and one interface I obtained from it (I derives from IRefCounted).
// Destroying the holder releases the interface first and then unloads the library.
template <typename I>
class SharedLibraryInterface : private Noncopyable {
    static_assert(std::is_base_of<IRefCounted, I>::value, "the interface is reference-counted");

public:
    SharedLibraryInterface() = default;
    ~SharedLibraryInterface() { releaseInterface(); }

    // Loads the library and obtains the interface through the entry:
    // 1. the chain is started afresh (code 0x80004005);
    // 2. a name that is not an absolute path is first tried in the system directory;
    // 3. when that try left the chain negative, or was not made, the chain is started afresh
    //    and the bare name is tried.
    // One try opens the library (".out" appended to a file name without extension; a library
    // that cannot be loaded stays unloaded), obtains the interface (SharedLibraryInterfaceLoader)
    // and narrows it to I. On success the holder keeps a copy of the library, which loads the
    // module once more, and the interface with its one reference; an interface held before is
    // released first. An interface that is not an I is reported as a release assertion and
    // released, and the try ends without changing the holder or the chain. The try's own
    // handle on the library is closed at its end.
    // Returns whether this call obtained the interface; the chain tells the status.
    bool load(const WideString& libraryName, std::uint32_t interfaceId, const NarrowString& entryName,
              StatusChain& status) {
        status.reset(exception::k_GeneralFailure);
        SharedLibraryInterfaceLoader loader(interfaceId, status, entryName);
        bool obtained = false;
        bool tried = false;
        if (!osdep::IsAbsolutePath(libraryName)) {
            obtained = tryLoad(osdep::JoinPath(osdep::GetSystemDirectory(), libraryName), loader);
            tried = true;
        }
        if (!tried || status.getCode() < 0) {
            status.reset(exception::k_GeneralFailure);
            obtained = tryLoad(libraryName, loader);
        }
        return obtained;
    }

    // The interface, null when none is held; the holder keeps its reference.
    I* get() const noexcept { return m_interface; }
    // The library the interface came from.
    osdep::SharedLibrary& library() noexcept { return m_library; }
    const osdep::SharedLibrary& library() const noexcept { return m_library; }

    // Gives up the held interface, if any; the library stays loaded.
    void releaseInterface() noexcept {
        if (m_counted != nullptr) {
            IRefCounted* counted = m_counted;
            m_counted = nullptr;
            m_interface = nullptr;
            counted->release();
        }
    }

private:
    bool tryLoad(const WideString& path, SharedLibraryInterfaceLoader& loader) {
        osdep::SharedLibrary opened(path, true, false);
        IRefCounted* counted = loader.getInterface(opened);
        if (counted == nullptr) {
            return false;
        }
        I* narrowed = dynamic_cast<I*>(counted);
        if (narrowed == nullptr) {
            sharedlibraryinterface::ReportUncastableInterface();
            counted->release();
            return false;
        }
        // The earlier interface goes before the library that may hold its code.
        releaseInterface();
        try {
            m_library = opened;
        } catch (...) {
            counted->release();
            throw;
        }
        m_counted = counted;
        m_interface = narrowed;
        return true;
    }

    osdep::SharedLibrary m_library;
    IRefCounted* m_counted = nullptr;
    I* m_interface = nullptr;
};

} // namespace vor
} // namespace zu
