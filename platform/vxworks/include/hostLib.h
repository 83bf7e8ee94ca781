/* Host names: the reverse lookup of an address, and the system's host name (gethostname, the
   runtime library's own). */
#ifndef ZU_VX_HOSTLIB_H
#define ZU_VX_HOSTLIB_H

#include "vxWorks.h"

#include <unistd.h>

#ifndef MAXHOSTNAMELEN
#define MAXHOSTNAMELEN 64
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The name of the host with the IPv4 address addr (an in_addr's s_addr: network byte order) into
   name, which holds MAXHOSTNAMELEN + 1 bytes; the text is cut to MAXHOSTNAMELEN bytes. OK, or
   ERROR (errno S_hostLib_UNKNOWN_HOST) when the address has no name. */
STATUS hostGetByAddr(int addr, char* name);

#define S_hostLib_UNKNOWN_HOST 0x00320001

#ifdef __cplusplus
}
#endif

#endif
