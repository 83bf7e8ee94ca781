/* The calling task's error number (the thread's errno). */
#ifndef ZU_VX_ERRNOLIB_H
#define ZU_VX_ERRNOLIB_H

#include "vxWorks.h"

#ifdef __cplusplus
extern "C" {
#endif

int errnoGet(void);
STATUS errnoSet(int errorValue);

#ifdef __cplusplus
}
#endif

#endif
