// Stands for the start-up of the socket layer for as long as it lives. The controller's sockets
// need no start-up, so creating and destroying one does nothing.
#pragma once

#include "zu/vor/Noncopyable.h"

namespace zu {
namespace vor {
namespace osdep {

class SocketInit : public Noncopyable {
public:
    SocketInit() = default;
    virtual ~SocketInit() = default;
};

} // namespace osdep
} // namespace vor
} // namespace zu
