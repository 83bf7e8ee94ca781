/* errno values of the kernel's object calls. */
#ifndef ZU_VX_OBJLIB_H
#define ZU_VX_OBJLIB_H

#define S_objLib_OBJ_ID_ERROR 0x003D0001
#define S_objLib_OBJ_UNAVAILABLE 0x003D0002
#define S_objLib_OBJ_DELETED 0x003D0003
#define S_objLib_OBJ_TIMEOUT 0x003D0004

#endif
