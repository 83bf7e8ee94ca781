/* The system's code-page conversions between narrow text and 16-bit wide text. A module finds
   them by name in the system symbol table ("MultiByteToWideChar", "WideCharToMultiByte").
   Code page 0, the only one, is ISO 8859-1: each byte is the unit of the same value, and a
   unit above 0xFF has no byte of its own. Flags must be 0. */
#ifndef ZU_VX_CODEPAGELIB_H
#define ZU_VX_CODEPAGELIB_H

#include <stdint.h>

#ifdef __cplusplus
typedef char16_t ZU_VX_WCHAR;
extern "C" {
#else
typedef uint16_t ZU_VX_WCHAR;
#endif

/* Converts byteCount bytes (a counted range: sourceTerminator is -1) into at most unitCapacity
   units at target. With a null target and a capacity of 0 it returns the number of units it
   would write. Returns the number of units written; 0 (errno set) for a bad argument, an
   unknown code page or too little room (ERANGE). */
int32_t MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* source, int32_t byteCount,
                            ZU_VX_WCHAR* target, int32_t unitCapacity, int32_t sourceTerminator);

/* Converts unitCount units into at most byteCapacity bytes at target. A unit above 0xFF is
   written as the first byte of replacement, or as "?" when replacement is null; *replaced (when
   not null) tells whether that happened. Null target and capacity 0: the bytes needed. Returns
   the number of bytes written; 0 (errno set) on failure, as above. */
int32_t WideCharToMultiByte(uint32_t codePage, uint32_t flags, const ZU_VX_WCHAR* source, int32_t unitCount,
                            char* target, int32_t byteCapacity, const char* replacement, int32_t* replaced);

#ifdef __cplusplus
}
#endif

#endif
