/* The console log. */
#ifndef ZU_VX_LOGLIB_H
#define ZU_VX_LOGLIB_H

#include "vxWorks.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes a printf-style line to the console from a format and six argument words. On the
   controller the line is formatted later by the logging task from the words themselves, so
   every text passed by pointer must stay valid until it is printed. Conversions: d i u o x X
   c s p % with flags, width and precision (a word each); there are no floating-point ones.
   The logging task's queue holds a bounded number of messages; a message that finds it full is
   dropped, as on the controller. Returns the number of characters written, 0 while output is
   deferred, EOF for a null format or a dropped message. */
int logMsg(const char* fmt, _Vx_usr_arg_t a1, _Vx_usr_arg_t a2, _Vx_usr_arg_t a3, _Vx_usr_arg_t a4,
           _Vx_usr_arg_t a5, _Vx_usr_arg_t a6);

#ifdef __cplusplus
}
#endif

#endif
