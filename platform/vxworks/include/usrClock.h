/* The board's system clock hook: routines called on every system clock tick. */
#ifndef ZU_VX_USRCLOCK_H
#define ZU_VX_USRCLOCK_H

#include "vxWorks.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Calls routine(arg) on every system clock tick (sysClkRateGet() per second) until the
   returned handle is disconnected. Returns 0 for a null routine. The routine runs on the
   clock's own thread, concurrently with every task: it must be short and must not block. */
void* usrClockConnect(FUNCPTR routine, _Vx_usr_arg_t arg);

/* Stops the calls of a connected routine. When it returns, the routine is not running and is
   not called again (unless it is the routine calling this). ERROR for an unknown handle. */
STATUS usrClockDisconnect(void* handle);

#ifdef __cplusplus
}
#endif

#endif
