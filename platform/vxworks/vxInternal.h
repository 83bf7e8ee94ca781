// Shared internals of the kernel stand-in: task records, the kernel mutex, the clock rate.
#pragma once

#include "vxWorks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace zuvx {

constexpr int kClockRate = 100;

// One per task, spawned or adopted. Never freed: ids, names and owner pointers of ended
// tasks stay valid, so a stale pointer can never alias a new task.
struct TaskRec {
    TASK_ID id = 0;
    std::string name;
    int priority = 0;
    int options = 0;
    std::size_t stackSize = 0;     // answered by taskInfoGet
    std::size_t realStackSize = 0; // what the thread got
    FUNCPTR entry = nullptr;
    _Vx_usr_arg_t args[10] = {};
    bool spawned = false;
    bool running = true; // under the registry mutex
};

// The calling thread's record; set before a spawned entry runs, or on first use.
inline thread_local TaskRec* t_self = nullptr;
TaskRec* adoptThread();
inline TaskRec* currentTask() {
    TaskRec* r = t_self;
    return r != nullptr ? r : adoptThread();
}

// The kernel mutex. The task lock is a recursive hold of it; binary semaphores wait on
// condition variables of it. `owner` is written only under `m`; it is read without it by
// the fast paths of the semaphore calls (see the protocol in vxSemaphores.cpp).
struct Kernel {
    std::mutex m;
    std::atomic<TaskRec*> owner{nullptr};
    int depth = 0;             // the owner's nesting
    std::uint64_t entries = 0; // under m
};
extern Kernel g_kernel; // constant-initialised

// Enters (or nests) the calling task's hold.
void kernelEnter(TaskRec* self);
// Leaves one level; ERROR when the task does not hold the kernel.
STATUS kernelLeave(TaskRec* self);
// Gives up every level the task holds; returns the depth to restore (0 when it held none).
int kernelReleaseAll(TaskRec* self);
// Takes the kernel again after kernelReleaseAll.
void kernelReacquire(TaskRec* self, int depth);

// Waits on cv, the kernel held by self, giving the whole hold up while blocked. Returns
// when done() holds or at the deadline (never when forever); the hold is restored.
template <class Done>
void kernelWait(TaskRec* self, std::condition_variable& cv, bool forever,
                std::chrono::steady_clock::time_point deadline, Done done) {
    const int depth = g_kernel.depth;
    g_kernel.depth = 0;
    g_kernel.owner.store(nullptr, std::memory_order_release);
    std::unique_lock<std::mutex> lock(g_kernel.m, std::adopt_lock);
    while (!done()) {
        if (forever) {
            cv.wait(lock);
        } else if (cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            break;
        }
    }
    lock.release();
    g_kernel.owner.store(self, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    g_kernel.depth = depth;
}

// The deadline of a time-out in ticks (meaningful for ticks > 0).
inline std::chrono::steady_clock::time_point deadlineAfter(_Vx_ticks_t ticks) {
    return std::chrono::steady_clock::now() +
           std::chrono::microseconds(static_cast<std::int64_t>(ticks) * (1000000 / kClockRate));
}

// Writes "<subject>: <detail>\n", a report of the stand-in itself (a routine or task entry that
// threw), to the console at once and in order with logMsg's lines; captured like them. Never
// throws.
void consoleReport(const char* subject, const char* detail) noexcept;

// Failure injection (vxworksTest.h): true when this call is to fail; errno is then set.
enum class Injected { TaskSpawn = 0, SemBCreate = 1, TaskInfoGet = 2 };
bool injectedFailure(Injected call);

} // namespace zuvx
