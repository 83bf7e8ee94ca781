/* The controller's network adapter functions. They are optional: the OS layer finds them by name
   in the system symbol table and does without them when they are absent. Each answers a negative
   value for failure. */
#ifndef ZU_VX_ENETLIB_H
#define ZU_VX_ENETLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The number of adapters; reserved is 0. */
int32_t enetGetNetworkDeviceCount(int32_t reserved);

/* The MAC address text of adapter index ("00:1A:2B:3C:4D:5E"). *length is the size of text on
   entry and the number of text bytes written on return; the text is terminated when there is
   room. -1 for a bad index, a null pointer or a length below 1. */
int32_t enetGetMACAddressByIndex(int32_t index, char* text, int32_t* length);

/* The dotted IPv4 address text of adapter index, with the same rules for text and *length. The
   reserved arguments are 0 and word points to a zero word; neither is used here. */
int32_t enetGetIPAddressByIndex(int32_t index, int32_t reserved1, char* text, int32_t* length,
                                int32_t reserved2, uint32_t* word, int32_t reserved3);

#ifdef __cplusplus
}
#endif

#endif
