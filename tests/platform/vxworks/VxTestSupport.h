// Helpers of the kernel stand-in's tests: tasks running a lambda, bounded waits.
#pragma once

#include "semLib.h"
#include "taskLib.h"
#include "vxworksTest.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace vxsupport {

// Generous: a regression fails after this instead of hanging; a pass never waits for it.
constexpr int kBoundMs = 30000;
constexpr _Vx_ticks_t kBoundTicks = 3000; // 30 s at 100 ticks per second

inline int runBody(_Vx_usr_arg_t body, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t,
                   _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t, _Vx_usr_arg_t) {
    std::unique_ptr<std::function<void()>> f(reinterpret_cast<std::function<void()>*>(body));
    (*f)();
    return 0;
}

// Spawns a task that runs body.
inline TASK_ID spawn(const char* name, std::function<void()> body) {
    auto* f = new std::function<void()>(std::move(body));
    const TASK_ID id = taskSpawn(name, 100, VX_FP_TASK, 32768, reinterpret_cast<FUNCPTR>(&runBody),
                                 reinterpret_cast<_Vx_usr_arg_t>(f), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (id == TASK_ID_ERROR) {
        delete f;
    }
    return id;
}

// Polls until done() holds, at most kBoundMs; true when it did.
template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    for (int polls = 0; !done(); ++polls) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (polls < 10000) {
            std::this_thread::yield(); // the usual case: the condition is a moment away
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

inline bool waitersReach(SEM_ID sem, int n) {
    return eventually([&] { return vxtest::semWaiters(sem) == n; });
}

inline bool ended(TASK_ID id) {
    return vxtest::waitTaskEnd(id, kBoundMs);
}

// True when some task can take and release the task lock (within the bound).
inline bool taskLockIsFree() {
    const TASK_ID id = spawn("tLockProbe", [] {
        taskLock();
        taskUnlock();
    });
    return id != TASK_ID_ERROR && ended(id);
}

} // namespace vxsupport
