// Holds a CriticalSection for a scope, and gives one level of it up for a nested scope.
#pragma once

#include "zu/vor/osdep/CriticalSection.h"

namespace zu {
namespace vor {
namespace osdep {

class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& lock) noexcept : m_lock(lock) { m_lock.lock(); }
    ~ScopedLock() { m_lock.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& m_lock;
};

// The opposite: releases one level of a lock the caller holds, and takes it again when the
// scope ends, also when it ends by an exception.
class ScopedUnlock {
public:
    explicit ScopedUnlock(CriticalSection& lock) noexcept : m_lock(lock) { m_lock.unlock(); }
    ~ScopedUnlock() { m_lock.lock(); }
    ScopedUnlock(const ScopedUnlock&) = delete;
    ScopedUnlock& operator=(const ScopedUnlock&) = delete;

private:
    CriticalSection& m_lock;
};

} // namespace osdep
} // namespace vor
} // namespace zu
