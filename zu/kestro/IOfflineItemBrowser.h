// A browser handed out by a monad library (a class's browser of a monad that exists only as
// configuration): whoever gets one ends it with release(), never with a delete of its own, since
// the library may live in a module with its own allocator.
#pragma once

#include "zu/kestro/IItemBrowser.h"

namespace zu {
namespace kestro {

class IOfflineItemBrowser : public IItemBrowser {
public:
    virtual void release() = 0;
};

} // namespace kestro
} // namespace zu
