#include "zu/vor/osdep/Event.h"

#include "zu/vor/osdep/AtomicInt32.h"
#include "zu/vor/osdep/SynchronisationTest.h"

#include "errnoLib.h"
#include "objLib.h"
#include "semLib.h"
#include "taskLib.h"

namespace zu {
namespace vor {
namespace osdep {

struct Event::Record {
    Record(SEM_ID s, bool manual, bool signalledAtStart)
        : semaphore(s), manualReset(manual), signalled(signalledAtStart) {}

    SEM_ID semaphore;
    const bool manualReset;
    // The state of a manual-reset event. set and reset change it without a lock while waiters
    // read it, hence atomic. An auto-reset event's state is the semaphore itself (full = set).
    AtomicInt32 signalled;
};

namespace {

constexpr unsigned int k_waitForever = 0xFFFFFFFFu;

// A time-out counts as failure also when the take answers OK but leaves the time-out in errno.
bool TimedSemTake(SEM_ID semaphore, unsigned int ticks) noexcept {
    errnoSet(0);
    if (semTake(semaphore, static_cast<_Vx_ticks_t>(ticks)) == ERROR) {
        return false;
    }
    return errnoGet() != S_objLib_OBJ_TIMEOUT;
}

} // namespace

Event::Event(bool manualReset, bool initiallySignalled)
    : m_record(
          new Record(semBCreate(SEM_Q_PRIORITY, SEM_EMPTY), manualReset, manualReset && initiallySignalled)) {
    if (!manualReset && initiallySignalled) {
        semGive(m_record->semaphore);
    }
}

Event::~Event() {
    semDelete(m_record->semaphore);
    delete m_record;
}

void Event::set() noexcept {
    if (m_record->manualReset) {
        // The flag keeps later waiters from blocking; the flush releases those already
        // blocked. The semaphore itself is never left full.
        m_record->signalled.set(1);
        semFlush(m_record->semaphore);
    } else {
        semGive(m_record->semaphore);
    }
}

void Event::reset() noexcept {
    if (m_record->manualReset) {
        m_record->signalled.set(0);
    } else {
        semTake(m_record->semaphore, NO_WAIT);
    }
}

void Event::wait() noexcept {
    if (m_record->manualReset) {
        // Under the task lock no set can run between the test of the flag and the block; the
        // kernel gives the lock up while the task is blocked.
        taskLock();
        if (m_record->signalled.get() == 0) {
            semTake(m_record->semaphore, WAIT_FOREVER);
        }
        taskUnlock();
    } else {
        semTake(m_record->semaphore, WAIT_FOREVER);
    }
}

bool Event::wait(unsigned int timeout) noexcept {
    if (timeout == k_waitForever) {
        wait();
        return true;
    }
    if (!m_record->manualReset) {
        return TimedSemTake(m_record->semaphore, timeout);
    }
    taskLock();
    const bool result = m_record->signalled.get() != 0 || TimedSemTake(m_record->semaphore, timeout);
    taskUnlock();
    return result;
}

SEM_ID SynchronisationTestAccess::semaphore(const Event& event) {
    return event.m_record->semaphore;
}

} // namespace osdep
} // namespace vor
} // namespace zu
