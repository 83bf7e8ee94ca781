/* Network interfaces by index and name. */
#ifndef ZU_VX_IFLIB_H
#define ZU_VX_IFLIB_H

#include "vxWorks.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The name of the interface with that index, at most 16 bytes with its terminating zero. OK,
   or ERROR (errno ENXIO) when there is no such interface. Index 2 is the controller's network
   interface: here the first interface that is not loopback and has an IPv4 address, unless a
   test fixed another. */
STATUS ifIndexToIfName(unsigned short ifIndex, char* ifName);

/* The dotted-decimal IPv4 address text of the named interface, at most 16 bytes with its
   terminating zero. OK, or ERROR (errno ENXIO) when the interface does not exist or has no
   IPv4 address. */
STATUS ifAddrGet(char* interfaceName, char* interfaceAddress);

#ifdef __cplusplus
}
#endif

#endif
