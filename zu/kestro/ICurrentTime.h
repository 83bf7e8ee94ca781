// The current time as an object sees it: the engine, the configuration subsystem and the host of
// every monad answer it from the engine clock.
//
// Declaration order is the order of the virtual table slots (now, then the two destructor slots):
// monad libraries built apart call now() through the interfaces derived from this one.
#pragma once

#include "zu/vor/AbsTime.h"

namespace zu {
namespace kestro {

class ICurrentTime {
public:
    virtual zu::vor::AbsTime now() = 0;
    virtual ~ICurrentTime() = default;
};

} // namespace kestro
} // namespace zu
