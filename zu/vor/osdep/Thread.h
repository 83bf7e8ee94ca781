// The one wrapper around a kernel task: a subclass supplies the body in proc(), start spawns the
// task and join waits for its end.
#pragma once

#include "semLib.h"
#include "vxWorks.h"

#include <cstdint>

// When non-zero, threads are spawned without stack filling. The module never sets it.
extern "C" std::uint32_t zu_vor_osdep_Thread_DisableStackProfiling;

namespace zu {
namespace vor {
namespace osdep {

// One task id, 0 when default-constructed; recognises the thread that made it.
class ThreadID {
public:
    ThreadID() noexcept = default;
    explicit ThreadID(TASK_ID id) noexcept : m_id(id) {}

    // True when the kept id is the calling task's.
    bool isCurrentThread() const noexcept;
    TASK_ID getId() const noexcept { return m_id; }

private:
    TASK_ID m_id = 0;
};

// The calling task's id.
ThreadID GetCurrentThreadID() noexcept;

class Thread {
public:
    Thread() noexcept;
    // Releases nothing: the owner joins a started thread before destroying it.
    virtual ~Thread();

    // Spawns the task that runs proc() at priority 100 with a floating-point context, and returns
    // once it exists. A null name gives the first free "tZuVor%d"; a stack size of 0 means the
    // calling task's; sizes below 32768 become 32768. Throws PosixError (file
    // "zu/vor/osdep/Thread", lines 512, 517, 524, 569) from the failing call's errno; a failed
    // start leaves nothing to wait for, so a later join returns at once.
    void start(const char* name, std::uint32_t stackSize);

    // Blocks until proc() has returned; any number of tasks may join at once and all of them
    // return. Returns at once for a thread that was joined before or never started.
    void join();

    // The body. Its result is the task's exit value. An exception that leaves it is reported
    // and ends the task as a return would.
    virtual int proc() = 0;

    // The spawned task; 0 until start. Already set when proc() begins.
    TASK_ID getTaskId() const noexcept { return m_taskId; }

private:
    friend int thread_func(_Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t,
                           _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t);
    // Lets tests look at the done semaphore; defined only by them.
    friend struct ThreadTestAccess;

    TASK_ID m_taskId = 0;
    SEM_ID m_done = nullptr; // given by the task when proc() has returned
    bool m_joined = false;
    bool m_started = false;
    // Kernel priorities, the least urgent first; start uses entry 4.
    std::int32_t m_priorities[8] = {255, 200, 110, 105, 100, 90, 80, 6};
};

// The task entry handed to the kernel: the thread object and the start semaphore, then eight
// unused words.
int thread_func(_Vx_usr_arg_t thread, _Vx_usr_arg_t startSemaphore, _Vx_usr_arg_t, _Vx_usr_arg_t,
                _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t);

} // namespace osdep
} // namespace vor
} // namespace zu
