// A manual-reset or auto-reset event over a kernel binary semaphore, with untimed and timed
// waits. Never throws once built; a failed creation of the kernel object is not detected.
//
// Auto-reset: set releases one waiting task or, when none waits, lets the next wait return at
// once; sets that meet no waiter do not add up. Manual-reset: set releases every task waiting
// at that moment and every later wait returns at once until reset.
//
// Manual-reset: set stores the flag and then flushes the waiting tasks, without a lock, so the
// flush of one set can release a wait that started after a later reset: a true wait may answer
// a set from before the latest reset: test the condition again. Every waiter keeps the condition
// it waits for apart from the event, tests it after each wake-up and waits again when it does
// not hold.
#pragma once

#include "zu/vor/Noncopyable.h"

namespace zu {
namespace vor {
namespace osdep {

class Event : private Noncopyable {
public:
    Event(bool manualReset, bool initiallySignalled);
    ~Event();

    void set() noexcept;
    void reset() noexcept;

    // Blocks until the event is set. A failure of the kernel call returns as if it were set.
    void wait() noexcept;
    // Waits at most `timeout` system clock ticks; 0xFFFFFFFF waits without limit and 0 only
    // tests. True when the event was set within the time; false on a time-out or a failure.
    bool wait(unsigned int timeout) noexcept;

private:
    friend struct SynchronisationTestAccess;
    struct Record;
    Record* m_record;
};

} // namespace osdep
} // namespace vor
} // namespace zu
