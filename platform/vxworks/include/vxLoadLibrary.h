/* The module loader. Its functions are not called by name: a module finds them in the system
   symbol table (sysSymTbl.h) under "VxLoadLibraryFromPath" and "VxFreeLibrary". */
#ifndef ZU_VX_LOADLIBRARY_H
#define ZU_VX_LOADLIBRARY_H

#include "vxWorks.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A loaded module: pointer-sized; 0 is no module. Every load gives a handle of its own. */
typedef uintptr_t VX_LIBRARY_HANDLE;

/* Loads the module at path (flags 0) and enters its global names into the system symbol
   table. Returns 0, with errno set, when it cannot be loaded: no such file, not a module, a
   name it needs that nothing provides. Loading the same module again counts once more. */
VX_LIBRARY_HANDLE VxLoadLibraryFromPath(const char* path, int flags);

/* Gives up one load (flags 0); the module goes away with its last load. ERROR (errno EINVAL)
   for a handle that is not loaded. */
STATUS VxFreeLibrary(VX_LIBRARY_HANDLE handle, int flags);

typedef VX_LIBRARY_HANDLE (*VX_LOAD_LIBRARY_FUNC)(const char* path, int flags);
typedef STATUS (*VX_FREE_LIBRARY_FUNC)(VX_LIBRARY_HANDLE handle, int flags);

#ifdef __cplusplus
}
#endif

#endif
