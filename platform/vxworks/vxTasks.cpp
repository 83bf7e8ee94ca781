// Tasks, the task lock, errno and failure injection of the kernel stand-in.
//
// Every task is a POSIX thread. taskSpawn gives it a stack of at least 1 MiB (the sanitizers
// and the emulator need it) and records the requested size apart. Threads the kernel did not
// spawn (a test's main thread, a library's threads) are adopted on their first kernel call,
// so that every thread has a stable, non-zero id.
//
// The task lock is not a scheduler lock here: it is a recursive hold of the kernel mutex,
// which excludes every other holder and every binary semaphore's slow path. A task that
// blocks in the kernel (semTake, taskDelay) gives the hold up and takes it back on return,
// as a task that blocks under the task lock lets others run on the controller.
#include "vxInternal.h"

#include "errnoLib.h"
#include "objLib.h"
#include "taskLib.h"
#include "vxworksTest.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <map>
#include <thread>
#include <vector>

namespace zuvx {

Kernel g_kernel;

namespace {

constexpr std::size_t kMinRealStack = 1024 * 1024;

struct Registry {
    std::mutex m;
    std::condition_variable ended;
    std::map<TASK_ID, TaskRec*> live;    // running tasks, spawned or adopted
    std::map<TASK_ID, TaskRec*> spawned; // every task ever spawned
    std::vector<TaskRec*> retired;       // adopted threads that ended (records are kept)
    TASK_ID nextId = 1;
};

// Function-local and never destroyed: usable from static initialisers and after exit starts.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

struct Injection {
    std::atomic<int> count{0};
    std::atomic<int> skip{0};
    std::atomic<int> errnoValue{0};
};
Injection g_injections[3]; // constant-initialised

std::size_t realStackOfThisThread() {
    pthread_attr_t attr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        if (pthread_attr_getstacksize(&attr, &size) != 0) {
            size = 0;
        }
        pthread_attr_destroy(&attr);
    }
    return size;
}

// Takes an adopted thread's record out of the live set when the thread ends.
struct AdoptedGuard {
    TaskRec* rec = nullptr;
    ~AdoptedGuard() {
        if (rec == nullptr) {
            return;
        }
        if (g_kernel.owner.load(std::memory_order_relaxed) == rec) {
            g_kernel.depth = 1; // as for a spawned task that ends under the task lock
            kernelLeave(rec);
        }
        Registry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.m);
        rec->running = false;
        reg.live.erase(rec->id);
        reg.retired.push_back(rec);
        t_self = nullptr;
    }
};
thread_local AdoptedGuard t_adopted;

void* taskMain(void* arg) {
    TaskRec* rec = static_cast<TaskRec*>(arg);
    t_self = rec;
    const _Vx_usr_arg_t* a = rec->args;
    // An exception leaving the entry would end the process; the task ends as if it returned.
    try {
        rec->entry(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    } catch (const std::exception& e) {
        consoleReport(rec->name.c_str(), e.what());
    } catch (...) {
        consoleReport(rec->name.c_str(), "the task entry threw an exception of unknown type");
    }
    // A task that ends holding the task lock would stall every other task.
    if (g_kernel.owner.load(std::memory_order_relaxed) == rec) {
        g_kernel.depth = 1;
        kernelLeave(rec);
    }
    Registry& reg = registry();
    {
        std::lock_guard<std::mutex> lock(reg.m);
        rec->running = false;
        reg.live.erase(rec->id);
    }
    reg.ended.notify_all();
    t_self = nullptr;
    return nullptr;
}

TaskRec* liveTask(Registry& reg, TASK_ID tid) {
    auto it = reg.live.find(tid);
    return it == reg.live.end() ? nullptr : it->second;
}

} // namespace

TaskRec* adoptThread() {
    TaskRec* rec = new TaskRec;
    rec->priority = 100;
    rec->realStackSize = realStackOfThisThread();
    rec->stackSize = rec->realStackSize;
    Registry& reg = registry();
    {
        std::lock_guard<std::mutex> lock(reg.m);
        rec->id = reg.nextId++;
        rec->name = "tHost" + std::to_string(rec->id);
        reg.live[rec->id] = rec;
    }
    t_self = rec;
    t_adopted.rec = rec;
    return rec;
}

void kernelEnter(TaskRec* self) {
    if (g_kernel.owner.load(std::memory_order_relaxed) == self) {
        ++g_kernel.depth;
        return;
    }
    g_kernel.m.lock();
    g_kernel.owner.store(self, std::memory_order_relaxed);
    // Orders the store of the owner before every read the holder makes next (a flag tested
    // under the task lock); the fast paths of vxSemaphores.cpp rely on it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    g_kernel.depth = 1;
    ++g_kernel.entries;
}

STATUS kernelLeave(TaskRec* self) {
    if (g_kernel.owner.load(std::memory_order_relaxed) != self) {
        return ERROR;
    }
    if (--g_kernel.depth == 0) {
        g_kernel.owner.store(nullptr, std::memory_order_release);
        g_kernel.m.unlock();
    }
    return OK;
}

int kernelReleaseAll(TaskRec* self) {
    if (g_kernel.owner.load(std::memory_order_relaxed) != self) {
        return 0;
    }
    const int depth = g_kernel.depth;
    g_kernel.depth = 0;
    g_kernel.owner.store(nullptr, std::memory_order_release);
    g_kernel.m.unlock();
    return depth;
}

void kernelReacquire(TaskRec* self, int depth) {
    if (depth == 0) {
        return;
    }
    g_kernel.m.lock();
    g_kernel.owner.store(self, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    g_kernel.depth = depth;
}

bool injectedFailure(Injected call) {
    Injection& inj = g_injections[static_cast<int>(call)];
    int n = inj.count.load(std::memory_order_acquire);
    if (n <= 0) {
        return false;
    }
    for (int s = inj.skip.load(std::memory_order_relaxed); s > 0;) {
        if (inj.skip.compare_exchange_weak(s, s - 1, std::memory_order_acq_rel)) {
            return false;
        }
    }
    while (n > 0) {
        if (inj.count.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) {
            errno = inj.errnoValue.load(std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

} // namespace zuvx

using namespace zuvx;

extern "C" {

TASK_ID taskSpawn(const char* name, int priority, int options, size_t stackSize, FUNCPTR entry,
                  _Vx_usr_arg_t a1, _Vx_usr_arg_t a2, _Vx_usr_arg_t a3, _Vx_usr_arg_t a4, _Vx_usr_arg_t a5,
                  _Vx_usr_arg_t a6, _Vx_usr_arg_t a7, _Vx_usr_arg_t a8, _Vx_usr_arg_t a9, _Vx_usr_arg_t a10) {
    if (injectedFailure(Injected::TaskSpawn)) {
        return TASK_ID_ERROR;
    }
    if (entry == nullptr) {
        errno = EINVAL;
        return TASK_ID_ERROR;
    }
    TaskRec* rec = new TaskRec;
    rec->priority = priority;
    rec->options = options;
    rec->stackSize = stackSize;
    rec->entry = entry;
    const _Vx_usr_arg_t args[10] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10};
    std::copy(args, args + 10, rec->args);
    rec->spawned = true;

    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t real = std::max(stackSize, kMinRealStack);
    real = (real + page - 1) / page * page;
    rec->realStackSize = real;

    Registry& reg = registry();
    TASK_ID id;
    {
        std::lock_guard<std::mutex> lock(reg.m);
        id = reg.nextId++;
        rec->id = id;
        rec->name = name != nullptr ? std::string(name) : "t" + std::to_string(id);
        reg.live[id] = rec;
        reg.spawned[id] = rec;
    }

    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc == 0) {
        rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        if (rc == 0) {
            rc = pthread_attr_setstacksize(&attr, real);
        }
        if (rc == 0) {
            pthread_t thread;
            rc = pthread_create(&thread, &attr, taskMain, rec);
        }
        pthread_attr_destroy(&attr);
    }
    if (rc != 0) {
        {
            std::lock_guard<std::mutex> lock(reg.m);
            reg.live.erase(id);
            reg.spawned.erase(id);
        }
        delete rec;
        errno = rc;
        return TASK_ID_ERROR;
    }
    return id;
}

TASK_ID taskIdSelf(void) {
    return currentTask()->id;
}

TASK_ID taskNameToId(const char* name) {
    if (name != nullptr) {
        Registry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.m);
        for (const auto& entry : reg.live) {
            if (entry.second->name == name) {
                return entry.first;
            }
        }
    }
    errno = S_objLib_OBJ_ID_ERROR;
    return TASK_ID_ERROR;
}

STATUS taskInfoGet(TASK_ID tid, TASK_DESC* desc) {
    if (injectedFailure(Injected::TaskInfoGet)) {
        return ERROR;
    }
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.m);
    TaskRec* rec = liveTask(reg, tid);
    if (rec == nullptr || desc == nullptr) {
        errno = S_objLib_OBJ_ID_ERROR;
        return ERROR;
    }
    desc->td_id = rec->id;
    desc->td_name = rec->name.c_str();
    desc->td_priority = rec->priority;
    desc->td_options = rec->options;
    desc->td_entry = rec->entry;
    desc->td_stackSize = rec->stackSize;
    return OK;
}

STATUS taskDelay(_Vx_ticks_t ticks) {
    TaskRec* self = currentTask();
    const int depth = kernelReleaseAll(self);
    if (ticks <= 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(
            std::chrono::microseconds(static_cast<std::int64_t>(ticks) * (1000000 / kClockRate)));
    }
    kernelReacquire(self, depth);
    return OK;
}

STATUS taskLock(void) {
    kernelEnter(currentTask());
    return OK;
}

STATUS taskUnlock(void) {
    return kernelLeave(currentTask());
}

int errnoGet(void) {
    return errno;
}

STATUS errnoSet(int errorValue) {
    errno = errorValue;
    return OK;
}

} // extern "C"

namespace vxtest {

void failNext(Call call, int count, int errnoValue, int skip) {
    Injection& inj = g_injections[static_cast<int>(call)];
    inj.errnoValue.store(errnoValue, std::memory_order_relaxed);
    inj.skip.store(skip > 0 ? skip : 0, std::memory_order_relaxed);
    inj.count.store(count > 0 ? count : 0, std::memory_order_release);
}

void clearFailures() {
    for (Injection& inj : g_injections) {
        inj.count.store(0, std::memory_order_release);
        inj.skip.store(0, std::memory_order_relaxed);
    }
}

namespace {
void fill(const TaskRec& rec, SpawnRecord& out) {
    out.id = rec.id;
    out.name = rec.name;
    out.priority = rec.priority;
    out.options = rec.options;
    out.stackSize = rec.stackSize;
    out.realStackSize = rec.realStackSize;
    out.entry = rec.entry;
    std::copy(rec.args, rec.args + 10, out.args);
    out.running = rec.running;
}
} // namespace

bool spawnRecord(TASK_ID id, SpawnRecord& out) {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.m);
    auto it = reg.spawned.find(id);
    if (it == reg.spawned.end()) {
        return false;
    }
    fill(*it->second, out);
    return true;
}

bool spawnRecordByName(const char* name, SpawnRecord& out) {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.m);
    for (auto it = reg.spawned.rbegin(); it != reg.spawned.rend(); ++it) {
        if (name != nullptr && it->second->name == name) {
            fill(*it->second, out);
            return true;
        }
    }
    return false;
}

int runningTasks() {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.m);
    int running = 0;
    for (const auto& entry : reg.live) {
        if (entry.second->spawned) {
            ++running;
        }
    }
    return running;
}

bool waitTaskEnd(TASK_ID id, int timeoutMs) {
    Registry& reg = registry();
    std::unique_lock<std::mutex> lock(reg.m);
    auto it = reg.spawned.find(id);
    if (it == reg.spawned.end()) {
        return false;
    }
    TaskRec* rec = it->second;
    return reg.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [rec] { return !rec->running; });
}

STATUS setStackSize(TASK_ID id, std::size_t stackSize) {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.m);
    TaskRec* rec = liveTask(reg, id);
    if (rec == nullptr || rec->spawned) {
        return ERROR;
    }
    rec->stackSize = stackSize;
    return OK;
}

std::uint64_t kernelEntries() {
    TaskRec* self = currentTask();
    kernelEnter(self);
    // This look itself does not count.
    if (g_kernel.depth == 1) {
        --g_kernel.entries;
    }
    const std::uint64_t n = g_kernel.entries;
    kernelLeave(self);
    return n;
}

} // namespace vxtest
