// Test-only views of the kernel objects behind the synchronisation primitives, so that a test
// can see how many tasks are blocked on them. Product code never calls it; only the sources
// that define it include this header.
#pragma once

#include "zu/vor/osdep/CriticalSection.h"
#include "zu/vor/osdep/Event.h"

#include "semLib.h"

namespace zu {
namespace vor {
namespace osdep {

struct SynchronisationTestAccess {
    static SEM_ID semaphore(const Event& event);
    static SEM_ID mutex(const CriticalSection& section);
};

} // namespace osdep
} // namespace vor
} // namespace zu
