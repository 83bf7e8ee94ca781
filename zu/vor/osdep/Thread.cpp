#include "zu/vor/osdep/Thread.h"

#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/DebugOutput.h"
#include "zu/vor/osdep/OSException.h"

#include "taskLib.h"

#include <atomic>
#include <cstdio>
#include <exception>

extern "C" {
std::uint32_t zu_vor_osdep_Thread_DisableStackProfiling = 0;
}

namespace zu {
namespace vor {
namespace osdep {

namespace {

const char* const k_File = "zu/vor/osdep/Thread";
constexpr std::uint32_t k_MinStackSize = 32768;

// Counts the names formed for unnamed threads; never reset, so no name is reused.
std::atomic<std::uint32_t> threadCount{0};

SEM_ID CreateEmptyBinarySemaphore() {
    return semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
}

} // namespace

bool ThreadID::isCurrentThread() const noexcept {
    return m_id == taskIdSelf();
}

ThreadID GetCurrentThreadID() noexcept {
    return ThreadID(taskIdSelf());
}

Thread::Thread() noexcept = default;

Thread::~Thread() = default;

void Thread::start(const char* name, std::uint32_t stackSize) {
    m_started = true;
    m_joined = false;

    m_done = CreateEmptyBinarySemaphore();
    if (m_done == nullptr) {
        m_started = false;
        throw PosixError(k_File, 512u);
    }
    // Nothing of a failed start may remain for join to wait on. The error is taken before the
    // clean-up, which may change errno.
    auto fail = [this](SEM_ID startSemaphore, std::uint32_t line) {
        PosixError error(k_File, line);
        if (startSemaphore != nullptr) {
            semDelete(startSemaphore);
        }
        semDelete(m_done);
        m_done = nullptr;
        m_started = false;
        throw error;
    };

    SEM_ID startSemaphore = CreateEmptyBinarySemaphore();
    if (startSemaphore == nullptr) {
        fail(nullptr, 517u);
    }

    std::size_t stack = stackSize;
    if (stack == 0) {
        TASK_DESC self{};
        if (taskInfoGet(taskIdSelf(), &self) != OK) {
            fail(startSemaphore, 524u);
        }
        stack = self.td_stackSize;
    }
    if (stack < k_MinStackSize) {
        stack = k_MinStackSize;
    }

    char formed[32];
    if (name == nullptr) {
        do {
            std::snprintf(formed, sizeof formed, "tZuVor%d",
                          static_cast<int>(threadCount.fetch_add(1, std::memory_order_relaxed)));
        } while (taskNameToId(formed) != TASK_ID_ERROR);
        name = formed;
    }

    int options = VX_FP_TASK;
    if (zu_vor_osdep_Thread_DisableStackProfiling != 0) {
        options |= VX_NO_STACK_FILL;
    }
    const TASK_ID id =
        taskSpawn(name, m_priorities[4], options, stack, reinterpret_cast<FUNCPTR>(&thread_func),
                  reinterpret_cast<_Vx_usr_arg_t>(this), reinterpret_cast<_Vx_usr_arg_t>(startSemaphore), 0,
                  0, 0, 0, 0, 0, 0, 0);
    if (id == TASK_ID_ERROR) {
        fail(startSemaphore, 569u);
    }
    m_taskId = id;
    // The task waits for this, so it finds its id stored.
    semGive(startSemaphore);
}

void Thread::join() {
    // Under the task lock the test of joined cannot interleave with another joiner's, and the
    // semaphore is deleted once. A joiner blocked in semTake gives the lock up meanwhile.
    taskLock();
    if (m_done != nullptr) {
        if (!m_joined) {
            const SEM_ID done = m_done;
            semTake(done, WAIT_FOREVER);
            // A flushed joiner finds joined set by the one that took the give.
            if (!m_joined) {
                m_joined = true;
                semFlush(done);
            }
        }
        if (m_done != nullptr) {
            semDelete(m_done);
            m_done = nullptr;
        }
    }
    m_started = false;
    taskUnlock();
}

int thread_func(_Vx_usr_arg_t thread, _Vx_usr_arg_t startSemaphore, _Vx_usr_arg_t, _Vx_usr_arg_t,
                _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t) {
    Thread* self = reinterpret_cast<Thread*>(thread);
    const SEM_ID start = reinterpret_cast<SEM_ID>(startSemaphore);
    semTake(start, WAIT_FOREVER);
    semDelete(start);

    int result = ERROR;
    // An escaping exception would end the process; the joiners must be released in any case.
    try {
        result = self->proc();
    } catch (const std::exception& e) {
        ReportUnexpectedException(&e, k_File, static_cast<std::uint32_t>(__LINE__));
    } catch (...) {
        OutputDebugStringFormatted("%s", "Unexpected exception of unknown type caught in a thread procedure");
    }
    // The owner may destroy the object as soon as a joiner returns: touch nothing after the give.
    semGive(self->m_done);
    return result;
}

} // namespace osdep
} // namespace vor
} // namespace zu
