/* Basic kernel types and status words of the controller, for the development host. */
#ifndef ZU_VX_VXWORKS_H
#define ZU_VX_VXWORKS_H

#include <stddef.h>
#include <stdint.h>

typedef int STATUS;
#define OK 0
#define ERROR (-1)

/* Time-outs of blocking calls, in system clock ticks. */
#define WAIT_FOREVER (-1)
#define NO_WAIT 0
typedef int _Vx_ticks_t;

/* An argument word of a kernel call: wide enough for a pointer. */
typedef intptr_t _Vx_usr_arg_t;

/* A task id: pointer-sized, never 0 for a task, ERROR (-1) for a failed call. */
typedef intptr_t TASK_ID;

/* A routine handed to the kernel; called with argument words. */
#ifdef __cplusplus
typedef int (*FUNCPTR)(...);
#else
typedef int (*FUNCPTR)();
#endif

#endif
