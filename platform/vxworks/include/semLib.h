/* Binary and mutex semaphores. */
#ifndef ZU_VX_SEMLIB_H
#define ZU_VX_SEMLIB_H

#include "vxWorks.h"

/* A semaphore id: an opaque handle, never dereferenced; 0 is no semaphore. */
typedef struct zuVxSemaphore* SEM_ID;

/* Options. */
#define SEM_Q_FIFO 0x0
#define SEM_Q_PRIORITY 0x1
#define SEM_DELETE_SAFE 0x4
#define SEM_INVERSION_SAFE 0x8

/* The initial state of a binary semaphore. */
typedef enum { SEM_EMPTY = 0, SEM_FULL = 1 } SEM_B_STATE;

/* errno values of the semaphore calls (besides those of objLib.h). */
#define S_semLib_INVALID_STATE 0x00160065
#define S_semLib_INVALID_OPTION 0x00160067
#define S_semLib_INVALID_OPERATION 0x00160068

#ifdef __cplusplus
extern "C" {
#endif

/* A binary semaphore; 0 with errno set on failure. */
SEM_ID semBCreate(int options, SEM_B_STATE initialState);

/* A mutex semaphore: recursive for its owner, given only by its owner. SEM_INVERSION_SAFE
   needs SEM_Q_PRIORITY. 0 with errno set on failure. */
SEM_ID semMCreate(int options);

/* Takes the semaphore, waiting at most timeout ticks (WAIT_FOREVER, NO_WAIT or a count).
   ERROR with errno S_objLib_OBJ_TIMEOUT after a time-out, S_objLib_OBJ_UNAVAILABLE for
   NO_WAIT, S_objLib_OBJ_ID_ERROR for 0 or a deleted id, S_objLib_OBJ_DELETED when the
   semaphore is deleted while the caller waits. */
STATUS semTake(SEM_ID semId, _Vx_ticks_t timeout);

/* Binary: releases the first waiting task, or leaves the semaphore full. Mutex: releases one
   level of the owner's hold (ERROR with S_semLib_INVALID_OPERATION for another task). */
STATUS semGive(SEM_ID semId);

/* Binary only: releases every task waiting at this moment; the state stays as it is. */
STATUS semFlush(SEM_ID semId);

/* Deletes the semaphore; its waiters return ERROR with S_objLib_OBJ_DELETED. */
STATUS semDelete(SEM_ID semId);

#ifdef __cplusplus
}
#endif

#endif
