/* The system clock. */
#ifndef ZU_VX_SYSLIB_H
#define ZU_VX_SYSLIB_H

#ifdef __cplusplus
extern "C" {
#endif

/* System clock ticks per second (fixed: 100). */
int sysClkRateGet(void);

#ifdef __cplusplus
}
#endif

#endif
