// Loadable modules and the lookup of functions by name in the system symbol table, in which
// the global names of every loaded module stand side by side.
#pragma once

#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// The module name with ".out" appended when its file-name part (after the last "/") is not
// empty and holds no "."; any other name (empty, ending in "/", with an extension) unchanged.
WideString AppendLibraryExtension(const WideString& name);

// A handle on one loaded module. Not meant to be derived from, nor shared between threads.
class SharedLibrary {
public:
    // Pointer-sized; 0 is no module.
    using Handle = std::uintptr_t;

    // No name, not loaded, unloads on destruction.
    SharedLibrary();
    // Keeps AppendLibraryExtension(name) and loads it. A module that cannot be loaded leaves
    // the object not loaded; a missing module loader throws PosixError. The last argument has
    // no effect.
    SharedLibrary(const WideString& name, bool unloadOnDestroy, bool unused);
    // The name and the flags; a loaded source is loaded once more, under a handle of its own.
    SharedLibrary(const SharedLibrary& other);
    SharedLibrary& operator=(const SharedLibrary& other);
    // Unloads when unloadOnDestroy is set. Never throws: a failed unload is reported and the
    // module stays loaded.
    virtual ~SharedLibrary();

    // Gives the module up if one is held; afterwards the object is not loaded. A missing
    // module unloader (or one whose address is null) throws PosixError and keeps the module.
    virtual void unload();
    // Loads the module of the name (nothing for an empty name). The loader's answer becomes
    // the handle; 0 when it could not be loaded, which throws nothing. A missing module loader
    // throws PosixError. Only called while not loaded.
    virtual void load();

    bool isLoaded() const noexcept { return m_handle != 0; }
    const WideString& name() const noexcept { return m_name; }
    Handle handle() const noexcept { return m_handle; }
    bool unloadOnDestroy() const noexcept { return m_unloadOnDestroy; }

    // The address of a global name of any loaded module, whether this one is loaded or not
    // (which may itself be null). A missing name gives null when nullWhenMissing is set and
    // throws PosixError "SharedLibrary::getFunctionPointer failed" otherwise.
    void* getFunctionPointer(const NarrowString& symbol, bool nullWhenMissing) const;
    void* getFunctionPointer(const WideString& symbol, bool nullWhenMissing) const;

    void swap(SharedLibrary& other) noexcept;

private:
    WideString m_name;
    Handle m_handle = 0;
    bool m_unloadOnDestroy = true;
    bool m_unused = false;
};

} // namespace osdep
} // namespace vor
} // namespace zu
