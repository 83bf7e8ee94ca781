#include "zu/vor/osdep/CriticalSection.h"

#include "zu/vor/osdep/SynchronisationTest.h"

#include "semLib.h"
#include "taskLib.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

struct CriticalSection::Record {
    SEM_ID mutex;
    // Written only by the holder; they tell who holds the lock when one looks at it.
    TASK_ID owner;
    std::uint32_t count;
};

CriticalSection::CriticalSection()
    : m_record(new Record{semMCreate(SEM_Q_PRIORITY | SEM_DELETE_SAFE | SEM_INVERSION_SAFE), 0, 0}) {}

CriticalSection::~CriticalSection() {
    semDelete(m_record->mutex);
    delete m_record;
}

void CriticalSection::lock() noexcept {
    // Mutex semaphores are recursive for their owner.
    semTake(m_record->mutex, WAIT_FOREVER);
    ++m_record->count;
    m_record->owner = taskIdSelf();
}

void CriticalSection::unlock() noexcept {
    if (--m_record->count == 0) {
        m_record->owner = 0;
    }
    semGive(m_record->mutex);
}

SEM_ID SynchronisationTestAccess::mutex(const CriticalSection& section) {
    return section.m_record->mutex;
}

} // namespace osdep
} // namespace vor
} // namespace zu
