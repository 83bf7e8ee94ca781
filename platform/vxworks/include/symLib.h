/* Symbol tables: the addresses of functions and data, found by name. */
#ifndef ZU_VX_SYMLIB_H
#define ZU_VX_SYMLIB_H

#include "vxWorks.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zuVxSymbolTable* SYMTAB_ID;

/* What a symbol is; callers may ignore it. */
typedef unsigned char SYM_TYPE;
#define SYM_GLOBAL 0x01
#define SYM_TEXT 0x04
#define SYM_DATA 0x08

/* errno of a name that is not in the table. */
#define S_symLib_SYMBOL_NOT_FOUND 0x00220001

/* Finds a name. OK when found: *value (which may be null) and *type are set. ERROR when the
   name is not there (errno S_symLib_SYMBOL_NOT_FOUND), or for a bad table or argument
   (errno S_objLib_OBJ_ID_ERROR or EINVAL); the outputs are then left alone. */
STATUS symFindByName(SYMTAB_ID table, const char* name, void** value, SYM_TYPE* type);

/* Enters a name with its value (null is a value too). The newest entry of a name is the one
   found; it hides an older one, the platform's own names and those of loaded modules. The
   name is copied. */
STATUS symAdd(SYMTAB_ID table, const char* name, void* value, SYM_TYPE type);

/* Removes the newest entry of a name made by symAdd; ERROR when there is none. */
STATUS symRemove(SYMTAB_ID table, const char* name);

#ifdef __cplusplus
}
#endif

#endif
