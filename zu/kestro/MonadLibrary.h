// The engine's handle on one monad library: the module file it came from (none for the library
// built into the engine) and the library object that the module's entry function made.
//
// A module "<dir>/<Name>.mnd" has the entry function "zu_monads_<name>_NewMonadLibrary", where
// <name> is <Name> lower-cased (GetMonadName). The entry takes no arguments and answers a new
// IMonadLibrary, or null for a library without classes. It is looked up in the global symbol
// table, so a module named after the engine ("kestrort") finds the engine's own tag library.
//
// Threads: the message thread, while the monad registry is built or destroyed.
#pragma once

#include "zu/kestro/monad/IMonadLibrary.h"
#include "zu/vor/SmartPtr.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"
#include "zu/vor/osdep/SharedLibrary.h"

namespace zu {
namespace kestro {

namespace monad {
class IMonadClass;
} // namespace monad

// The type of a library's entry function.
using NewMonadLibraryFunction = monad::IMonadLibrary* (*)();

// The monad name of the library file at path: its file name without the last 4 characters,
// lower-cased byte by byte with the rules of the "C" locale; "tag" for "kestrort" in any case.
// A path of 4 characters or less, one whose fourth character from the end is not '.', or one
// whose file name is shorter than 4 characters throws InvalidArgument2 "Monad DLL path".
zu::vor::WideString GetMonadName(const zu::vor::WideString& path);

class MonadLibrary {
public:
    // A library that needs no module, such as the built-in one. The handle releases library
    // (may be null) when it goes.
    explicit MonadLibrary(monad::IMonadLibrary* library) noexcept;
    // Loads the module at path, finds its entry function by the monad name of path and keeps
    // what it answers. Throws the module loader's PosixError when the loader is missing,
    // InvalidArgument2 for a path that names no monad library, PosixError
    // "SharedLibrary::getFunctionPointer failed" when the entry is missing, and whatever the
    // entry throws; the module is unloaded again then.
    explicit MonadLibrary(const zu::vor::WideString& path);
    // Releases the library object, then unloads the module, whose code the release may still
    // run. Throws nothing: an exception from the release is reported.
    ~MonadLibrary();

    MonadLibrary(const MonadLibrary&) = delete;
    MonadLibrary& operator=(const MonadLibrary&) = delete;

    // The library's new class object of that name, or null (also without a library).
    monad::IMonadClass* getClass(const zu::vor::WideString& name);
    // The library's class names; empty without a library.
    zu::vor::Vector<zu::vor::WideString> getClassNames();

    const zu::vor::osdep::SharedLibrary& getModule() const noexcept { return m_module; }
    monad::IMonadLibrary* getLibrary() const noexcept { return m_library.get(); }

private:
    // Declared before the library, so that it is destroyed after it.
    zu::vor::osdep::SharedLibrary m_module;
    zu::vor::SmartPtr<monad::IMonadLibrary, zu::vor::NoncopyableSPCopyPolicy<monad::IMonadLibrary>,
                      zu::vor::RefCountedReleasePolicy<monad::IMonadLibrary>,
                      zu::vor::PointerSPStoragePolicy<monad::IMonadLibrary>>
        m_library;
};

} // namespace kestro
} // namespace zu
