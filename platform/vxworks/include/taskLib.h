/* Tasks: spawning, identity, descriptors, delay and the task lock. */
#ifndef ZU_VX_TASKLIB_H
#define ZU_VX_TASKLIB_H

#include "vxWorks.h"

#define TASK_ID_ERROR ((TASK_ID)-1)

/* Spawn options (recorded; the host gives every thread a floating-point context). */
#define VX_NO_STACK_FILL 0x00000100
#define VX_FP_TASK 0x01000000

/* What taskInfoGet answers about a task. */
typedef struct {
    TASK_ID td_id;
    const char* td_name; /* the full name; valid as long as the process runs */
    int td_priority;
    int td_options;
    FUNCPTR td_entry;    /* 0 for a thread the kernel did not spawn */
    size_t td_stackSize; /* the stack size asked for at spawn */
} TASK_DESC;

#ifdef __cplusplus
extern "C" {
#endif

/* Starts a task that runs entry(a1, ..., a10) and ends when it returns. Returns its id,
   or TASK_ID_ERROR with errno set. A null name gives the task the name "t<id>". */
TASK_ID taskSpawn(const char* name, int priority, int options, size_t stackSize, FUNCPTR entry,
                  _Vx_usr_arg_t a1, _Vx_usr_arg_t a2, _Vx_usr_arg_t a3, _Vx_usr_arg_t a4, _Vx_usr_arg_t a5,
                  _Vx_usr_arg_t a6, _Vx_usr_arg_t a7, _Vx_usr_arg_t a8, _Vx_usr_arg_t a9, _Vx_usr_arg_t a10);

/* The calling task's id; every thread has one, also those the kernel did not spawn. */
TASK_ID taskIdSelf(void);

/* The id of a running task of that name, or TASK_ID_ERROR with errno set. */
TASK_ID taskNameToId(const char* name);

/* Fills the descriptor of a running task; ERROR with errno set for an unknown task. */
STATUS taskInfoGet(TASK_ID tid, TASK_DESC* desc);

/* Suspends the calling task for ticks system clock ticks; 0 only yields. */
STATUS taskDelay(_Vx_ticks_t ticks);

/* The task lock: a recursive hold that excludes every other holder. A task that blocks in
   a kernel call gives the lock up while it is blocked and holds it again on return. */
STATUS taskLock(void);
STATUS taskUnlock(void);

#ifdef __cplusplus
}
#endif

#endif
