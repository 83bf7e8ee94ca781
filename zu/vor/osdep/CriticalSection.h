// A recursive lock over a kernel mutex semaphore: the task that holds it may lock it again and
// releases it for other tasks with the matching number of unlock calls. Never throws once
// built; a failed creation of the kernel object is not detected.
#pragma once

#include "zu/vor/Noncopyable.h"

namespace zu {
namespace vor {
namespace osdep {

class CriticalSection : private Noncopyable {
public:
    CriticalSection();
    ~CriticalSection();

    // Blocks until the calling task holds the lock.
    void lock() noexcept;
    // Each lock is paired with one unlock by the same task.
    void unlock() noexcept;

private:
    friend struct SynchronisationTestAccess;
    struct Record;
    Record* m_record;
};

} // namespace osdep
} // namespace vor
} // namespace zu
