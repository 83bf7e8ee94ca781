/* The system symbol table.
   It holds, in the order they are searched: the names entered with symAdd, the names the
   platform provides (the module loader "VxLoadLibraryFromPath" and "VxFreeLibrary", the
   code-page functions "MultiByteToWideChar" and "WideCharToMultiByte", the network adapter
   functions "enetGetNetworkDeviceCount", "enetGetMACAddressByIndex" and
   "enetGetIPAddressByIndex"), and every global name
   of the modules loaded into the process. It is complete before any static initialiser runs:
   the first lookup builds what it needs. */
#ifndef ZU_VX_SYSSYMTBL_H
#define ZU_VX_SYSSYMTBL_H

#include "symLib.h"

#ifdef __cplusplus
extern "C" {
#endif

extern SYMTAB_ID sysSymTbl;

#ifdef __cplusplus
}
#endif

#endif
