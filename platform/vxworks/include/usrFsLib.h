/* File utilities of the shell library. */
#ifndef ZU_VX_USRFSLIB_H
#define ZU_VX_USRFSLIB_H

#include "vxWorks.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the file source to destination, which is created or replaced. A file copied onto
   itself stays as it is. ERROR, with errno set, when either cannot be opened or the copy
   fails; a destination that was opened may then be incomplete. */
STATUS copy(const char* source, const char* destination);

#ifdef __cplusplus
}
#endif

#endif
