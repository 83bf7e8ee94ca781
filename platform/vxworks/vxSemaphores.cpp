// Binary and mutex semaphores of the kernel stand-in.
//
// Ids are handles into a table of slots that is never freed: a handle holds the slot's index
// and the generation of the semaphore in it, so a deleted id is refused at once and never
// touches freed memory. Freed slots are reused first in, first out, to keep a stale handle
// from meeting its own generation again soon (on 32-bit hosts the generation has 12 bits).
// A deleted id never acts on a later semaphore of its slot, also when the deletion races the
// call: every call counts itself as a user of the slot before it checks the handle, and a freed
// slot is not reused while it has users. The count and the handle are sequentially consistent:
// either the allocator sees the user (and takes another slot), or the user sees the handle
// cleared by the deletion (or the new one) and refuses the id.
//
// Waiters queue in order of arrival (both queueing options behave as FIFO on the host); each
// waits on a condition variable of its own, so a give hands the semaphore to exactly one
// waiter and a flush releases exactly the waiters queued at that moment.
//
// No lost wake-up, with the uncontended paths off the kernel mutex
// ----------------------------------------------------------------
// Binary semaphore: one atomic word holds both the state and the number of queued waiters (bit
// 0 full, the bits above it the count), so every decision between a give and a take is one
// compare-and-swap of that word. The count changes only under the kernel mutex, together with
// the queue. A full semaphore has no waiters: a task queues only when it found it empty, and a
// give with waiters goes to the first of them instead of filling it.
//   take, fast:  CAS full -> empty.
//   take, slow:  under the kernel: CAS full -> empty, or CAS count -> count + 1, enqueue, wait.
//   give, fast:  while the count is 0: CAS to full (a full one stays full: gives do not add up).
//   give, slow:  the count is not 0: under the kernel, dequeue the first waiter, count - 1, and
//                hand it the semaphore; when the count has dropped to 0 meanwhile (a time-out),
//                fill the semaphore as the fast path does.
// While tasks wait no fast call changes the word (a fast give needs a count of 0, a fast take
// a full semaphore), so two gives that meet each release a waiter of their own.
//   flush:       fence, then read the kernel's owner and the count; no owner and a count of 0
//                means there is nobody to release. Otherwise release the queue under the kernel.
// The owner check covers the pattern "test a flag, then block, under the task lock": the
// waiter holds the kernel from the test until it sleeps, but is not counted before it queues.
// The setter stores its flag before calling semFlush, which fences before reading the owner;
// kernelEnter stores the owner and fences before the holder reads its flag. Of two such
// fences one comes first: either the flusher sees the owner (and takes the slow path, which
// waits until the holder sleeps on the queue or leaves), or the holder sees the flag and does
// not block. When the flusher reads the owner that the holder cleared to start its wait (a
// release store, read with acquire), it also sees the holder's increment of the count.
// A give needs no owner check: it leaves the semaphore full for a taker still on its way.
//
// Mutex semaphore: `owner` is an atomic task pointer, `depth` is touched by the owner only,
// `waiters` and the queue are under the semaphore's own mutex (never the kernel's).
//   take, fast:  owner == self: ++depth. Else CAS owner null -> self.
//   take, slow:  give up the task lock; under the own mutex: ++waiters, enqueue, then
//                CAS owner null -> self, else wait; take the task lock back afterwards.
//   give:        --depth; at 0: owner := null, then read waiters; 0 means done. Otherwise,
//                under the own mutex, CAS owner null -> first waiter and wake it.
// Only the owner gives, so gives never meet. The store of owner, the increment and both reads
// are sequentially consistent, so they fall into one order: when the giver reads 0 waiters,
// the taker's increment and so its CAS come later and see the owner cleared (or a later take
// got it first, whose give then comes here). When it reads more, it waits for the own mutex,
// which the taker holds from its increment until it sleeps: the giver then finds it queued,
// or gone with the semaphore.
#include "vxInternal.h"

#include "objLib.h"
#include "semLib.h"
#include "vxworksTest.h"

#include <cerrno>
#include <new>

namespace zuvx {
namespace {

enum class Kind : unsigned char { Binary, Mutex };
enum class WaitState { Waiting, Granted, Flushed, Deleted };

struct Waiter {
    explicit Waiter(TaskRec* t) : task(t) {}
    std::condition_variable cv;
    TaskRec* task;
    Waiter* prev = nullptr;
    Waiter* next = nullptr;
    WaitState state = WaitState::Waiting;
};

struct WaitQueue {
    Waiter* head = nullptr;
    Waiter* tail = nullptr;

    void push(Waiter* w) {
        w->prev = tail;
        w->next = nullptr;
        if (tail != nullptr) {
            tail->next = w;
        } else {
            head = w;
        }
        tail = w;
    }
    void remove(Waiter* w) {
        (w->prev != nullptr ? w->prev->next : head) = w->next;
        (w->next != nullptr ? w->next->prev : tail) = w->prev;
        w->prev = w->next = nullptr;
    }
    Waiter* pop() {
        Waiter* w = head;
        if (w != nullptr) {
            remove(w);
        }
        return w;
    }
};

struct alignas(64) Slot {
    std::atomic<std::uintptr_t> handle{0}; // the live semaphore's handle; 0 when free
    Kind kind = Kind::Binary;
    int options = 0;
    std::atomic<std::uint32_t> state{0};  // binary: kFull, plus kOneWaiter per queued waiter
    std::atomic<int> waiters{0};          // mutex
    WaitQueue queue;                      // binary: under the kernel mutex; mutex: under m
    std::atomic<TaskRec*> owner{nullptr}; // mutex
    int depth = 0;                        // mutex, the owner's nesting
    std::mutex m;                         // mutex
    std::atomic<std::uint32_t> users{0};  // calls under way with an id of this slot
    // Under the table mutex:
    std::uint32_t generation = 0;
    std::uint32_t nextFree = 0;
};

constexpr unsigned kChunkShift = 10;
constexpr std::uint32_t kChunkSize = 1u << kChunkShift;
constexpr std::uint32_t kMaxChunks = 1024;
constexpr unsigned kIndexBits = sizeof(std::uintptr_t) >= 8 ? 32 : 20;
constexpr std::uintptr_t kIndexMask = (std::uintptr_t(1) << kIndexBits) - 1;
constexpr std::uint32_t kGenerationMask =
    sizeof(std::uintptr_t) >= 8 ? 0xFFFFFFFFu : (1u << (32 - kIndexBits)) - 1;
// Index + 1 must fit the index bits.
constexpr std::uint32_t kCapacity =
    kMaxChunks * kChunkSize - 1 < kIndexMask ? kMaxChunks * kChunkSize - 1 : std::uint32_t(kIndexMask);
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The binary state word.
constexpr std::uint32_t kFull = 1;
constexpr std::uint32_t kOneWaiter = 2;

// Constant-initialised: the table may be used from static initialisers.
std::atomic<Slot*> g_chunks[kMaxChunks];
std::mutex g_tableMutex;
std::uint32_t g_slotsMade = 0;
std::uint32_t g_freeHead = kNone;
std::uint32_t g_freeTail = kNone;

Slot* slotAt(std::uint32_t index) {
    return &g_chunks[index >> kChunkShift].load(std::memory_order_acquire)[index & (kChunkSize - 1)];
}

// A fresh slot and its handle, or null when the table is full.
Slot* allocSlot(std::uintptr_t& handle) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    // The oldest freed slot without a call under way.
    std::uint32_t index = kNone;
    for (std::uint32_t prev = kNone, i = g_freeHead; i != kNone; prev = i, i = slotAt(i)->nextFree) {
        if (slotAt(i)->users.load(std::memory_order_seq_cst) == 0) {
            index = i;
            const std::uint32_t next = slotAt(i)->nextFree;
            (prev == kNone ? g_freeHead : slotAt(prev)->nextFree) = next;
            if (g_freeTail == i) {
                g_freeTail = prev;
            }
            break;
        }
    }
    if (index == kNone) {
        if (g_slotsMade >= kCapacity) {
            return nullptr;
        }
        index = g_slotsMade;
        const std::uint32_t chunk = index >> kChunkShift;
        if (g_chunks[chunk].load(std::memory_order_relaxed) == nullptr) {
            Slot* made = new (std::nothrow) Slot[kChunkSize];
            if (made == nullptr) {
                return nullptr;
            }
            g_chunks[chunk].store(made, std::memory_order_release);
        }
        ++g_slotsMade;
    }
    Slot* s = slotAt(index);
    s->generation = (s->generation + 1) & kGenerationMask;
    handle = (std::uintptr_t(s->generation) << kIndexBits) | (std::uintptr_t(index) + 1);
    return s;
}

void freeSlot(std::uintptr_t handle) {
    const std::uint32_t index = static_cast<std::uint32_t>((handle & kIndexMask) - 1);
    std::lock_guard<std::mutex> lock(g_tableMutex);
    slotAt(index)->nextFree = kNone;
    if (g_freeTail != kNone) {
        slotAt(g_freeTail)->nextFree = index;
    } else {
        g_freeHead = index;
    }
    g_freeTail = index;
}

std::uintptr_t handleOf(SEM_ID id) {
    return reinterpret_cast<std::uintptr_t>(id);
}

// The live slot of an id, or null (errno set) for 0, a deleted or a made-up id. A slot found
// counts the caller as a user until the Use ends.
class Use {
public:
    explicit Use(SEM_ID id);
    ~Use() {
        if (m_slot != nullptr) {
            m_slot->users.fetch_sub(1, std::memory_order_release);
        }
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    Slot* slot() const { return m_slot; }

private:
    Slot* m_slot = nullptr;
};

// The hold of semHoldNext.
struct Hold {
    std::atomic<std::uintptr_t> armed{0}; // the id to hold, 0 for none
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool released = false;
};
Hold g_hold; // constant-initialised

void holdIfArmed(std::uintptr_t h) {
    std::uintptr_t armed = g_hold.armed.load(std::memory_order_acquire);
    if (armed == 0 || armed != h || !g_hold.armed.compare_exchange_strong(armed, 0)) {
        return;
    }
    std::unique_lock<std::mutex> lock(g_hold.m);
    g_hold.held = true;
    g_hold.cv.notify_all();
    g_hold.cv.wait(lock, [] { return g_hold.released; });
    g_hold.held = false;
    g_hold.released = false;
}

Use::Use(SEM_ID id) {
    const std::uintptr_t h = handleOf(id);
    const std::uintptr_t low = h & kIndexMask;
    if (low == 0 || low > kCapacity) {
        errno = S_objLib_OBJ_ID_ERROR;
        return;
    }
    const std::uint32_t index = static_cast<std::uint32_t>(low - 1);
    Slot* chunk = g_chunks[index >> kChunkShift].load(std::memory_order_acquire);
    if (chunk == nullptr) {
        errno = S_objLib_OBJ_ID_ERROR;
        return;
    }
    Slot* s = &chunk[index & (kChunkSize - 1)];
    s->users.fetch_add(1, std::memory_order_seq_cst);
    if (s->handle.load(std::memory_order_seq_cst) != h) {
        s->users.fetch_sub(1, std::memory_order_release);
        errno = S_objLib_OBJ_ID_ERROR;
        return;
    }
    m_slot = s;
    holdIfArmed(h);
}

SEM_ID publish(Slot* s, std::uintptr_t h, Kind kind, int options, int full) {
    s->kind = kind;
    s->options = options;
    s->state.store(full != 0 ? kFull : 0, std::memory_order_relaxed);
    s->waiters.store(0, std::memory_order_relaxed);
    s->queue = WaitQueue();
    s->owner.store(nullptr, std::memory_order_relaxed);
    s->depth = 0;
    s->handle.store(h, std::memory_order_release);
    return reinterpret_cast<SEM_ID>(h);
}

// Returns how many were released.
std::uint32_t releaseAll(WaitQueue& q, WaitState state) {
    std::uint32_t n = 0;
    while (Waiter* w = q.pop()) {
        w->state = state;
        w->cv.notify_one();
        ++n;
    }
    return n;
}

// ---- binary ----

STATUS binaryTake(Slot* s, std::uintptr_t h, _Vx_ticks_t timeout) {
    std::uint32_t st = kFull;
    if (s->state.compare_exchange_strong(st, 0, std::memory_order_acq_rel)) {
        return OK;
    }
    if (timeout == NO_WAIT) {
        errno = S_objLib_OBJ_UNAVAILABLE;
        return ERROR;
    }
    const bool forever = timeout < 0;
    const auto deadline = forever ? std::chrono::steady_clock::time_point() : deadlineAfter(timeout);
    TaskRec* self = currentTask();
    kernelEnter(self);
    STATUS result = OK;
    if (s->handle.load(std::memory_order_relaxed) != h) {
        errno = S_objLib_OBJ_ID_ERROR;
        result = ERROR;
    } else {
        bool taken = false;
        st = s->state.load(std::memory_order_acquire);
        for (;;) {
            if ((st & kFull) != 0) {
                if (s->state.compare_exchange_weak(st, st & ~kFull, std::memory_order_acq_rel)) {
                    taken = true;
                    break;
                }
            } else if (s->state.compare_exchange_weak(st, st + kOneWaiter, std::memory_order_acq_rel)) {
                break;
            }
        }
        if (!taken) {
            Waiter w(self);
            s->queue.push(&w);
            kernelWait(self, w.cv, forever, deadline, [&w] { return w.state != WaitState::Waiting; });
            switch (w.state) {
            case WaitState::Waiting: // timed out; nobody dequeued it
                s->queue.remove(&w);
                s->state.fetch_sub(kOneWaiter, std::memory_order_acq_rel);
                errno = S_objLib_OBJ_TIMEOUT;
                result = ERROR;
                break;
            case WaitState::Deleted:
                errno = S_objLib_OBJ_DELETED;
                result = ERROR;
                break;
            case WaitState::Granted:
            case WaitState::Flushed:
                break;
            }
        }
    }
    kernelLeave(self);
    return result;
}

STATUS binaryGive(Slot* s, std::uintptr_t h) {
    // Nobody waits: fill it. A full one is written again, so that a take still synchronises
    // with every give.
    std::uint32_t st = s->state.load(std::memory_order_relaxed);
    while (st < kOneWaiter) {
        if (s->state.compare_exchange_weak(st, kFull, std::memory_order_acq_rel, std::memory_order_relaxed)) {
            return OK;
        }
    }
    TaskRec* self = currentTask();
    kernelEnter(self);
    if (s->handle.load(std::memory_order_relaxed) == h) {
        st = s->state.load(std::memory_order_acquire);
        for (;;) {
            if (st >= kOneWaiter) {
                // The waiters are all queued (the count changes under the kernel only).
                Waiter* w = s->queue.pop();
                s->state.fetch_sub(kOneWaiter, std::memory_order_acq_rel);
                w->state = WaitState::Granted;
                w->cv.notify_one();
                break;
            }
            // The last waiter timed out meanwhile.
            if (s->state.compare_exchange_weak(st, kFull, std::memory_order_acq_rel)) {
                break;
            }
        }
    }
    kernelLeave(self);
    return OK;
}

STATUS binaryFlush(Slot* s, std::uintptr_t h) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (g_kernel.owner.load(std::memory_order_acquire) == nullptr &&
        s->state.load(std::memory_order_acquire) < kOneWaiter) {
        return OK;
    }
    TaskRec* self = currentTask();
    kernelEnter(self);
    STATUS result = OK;
    if (s->handle.load(std::memory_order_relaxed) != h) {
        errno = S_objLib_OBJ_ID_ERROR;
        result = ERROR;
    } else {
        const std::uint32_t released = releaseAll(s->queue, WaitState::Flushed);
        s->state.fetch_sub(released * kOneWaiter, std::memory_order_acq_rel);
    }
    kernelLeave(self);
    return result;
}

STATUS binaryDelete(Slot* s, std::uintptr_t h) {
    TaskRec* self = currentTask();
    kernelEnter(self);
    if (s->handle.load(std::memory_order_relaxed) != h) {
        kernelLeave(self);
        errno = S_objLib_OBJ_ID_ERROR;
        return ERROR;
    }
    s->handle.store(0, std::memory_order_release);
    const std::uint32_t released = releaseAll(s->queue, WaitState::Deleted);
    s->state.fetch_sub(released * kOneWaiter, std::memory_order_acq_rel);
    kernelLeave(self);
    // Released waiters look only at their own records, so the slot can go at once.
    freeSlot(h);
    return OK;
}

// ---- mutex ----

STATUS mutexTake(Slot* s, std::uintptr_t h, _Vx_ticks_t timeout) {
    TaskRec* self = currentTask();
    if (s->owner.load(std::memory_order_relaxed) == self) {
        ++s->depth;
        return OK;
    }
    TaskRec* none = nullptr;
    if (s->owner.compare_exchange_strong(none, self, std::memory_order_acquire, std::memory_order_relaxed)) {
        s->depth = 1;
        return OK;
    }
    if (timeout == NO_WAIT) {
        errno = S_objLib_OBJ_UNAVAILABLE;
        return ERROR;
    }
    const bool forever = timeout < 0;
    const auto deadline = forever ? std::chrono::steady_clock::time_point() : deadlineAfter(timeout);
    const int taskLockDepth = kernelReleaseAll(self);
    STATUS result = OK;
    {
        std::unique_lock<std::mutex> lock(s->m);
        if (s->handle.load(std::memory_order_relaxed) != h) {
            errno = S_objLib_OBJ_ID_ERROR;
            result = ERROR;
        } else {
            Waiter w(self);
            s->waiters.fetch_add(1, std::memory_order_seq_cst);
            s->queue.push(&w);
            for (;;) {
                if (w.state == WaitState::Granted) { // the giver made us the owner
                    s->depth = 1;
                    break;
                }
                if (w.state == WaitState::Deleted) {
                    errno = S_objLib_OBJ_DELETED;
                    result = ERROR;
                    break;
                }
                none = nullptr;
                if (s->owner.compare_exchange_strong(none, self, std::memory_order_seq_cst)) {
                    s->queue.remove(&w);
                    s->waiters.fetch_sub(1, std::memory_order_relaxed);
                    s->depth = 1;
                    break;
                }
                if (forever) {
                    w.cv.wait(lock);
                } else if (w.cv.wait_until(lock, deadline) == std::cv_status::timeout &&
                           w.state == WaitState::Waiting) {
                    s->queue.remove(&w);
                    s->waiters.fetch_sub(1, std::memory_order_relaxed);
                    errno = S_objLib_OBJ_TIMEOUT;
                    result = ERROR;
                    break;
                }
            }
        }
    }
    kernelReacquire(self, taskLockDepth);
    return result;
}

STATUS mutexGive(Slot* s) {
    TaskRec* self = currentTask();
    if (s->owner.load(std::memory_order_relaxed) != self) {
        errno = S_semLib_INVALID_OPERATION;
        return ERROR;
    }
    if (--s->depth > 0) {
        return OK;
    }
    s->owner.store(nullptr, std::memory_order_seq_cst);
    if (s->waiters.load(std::memory_order_seq_cst) == 0) {
        return OK;
    }
    std::lock_guard<std::mutex> lock(s->m);
    Waiter* w = s->queue.head;
    if (w != nullptr) {
        TaskRec* none = nullptr;
        if (s->owner.compare_exchange_strong(none, w->task, std::memory_order_seq_cst)) {
            s->queue.pop();
            s->waiters.fetch_sub(1, std::memory_order_relaxed);
            w->state = WaitState::Granted;
            w->cv.notify_one();
        }
    }
    return OK;
}

STATUS mutexDelete(Slot* s, std::uintptr_t h) {
    {
        std::lock_guard<std::mutex> lock(s->m);
        if (s->handle.load(std::memory_order_relaxed) != h) {
            errno = S_objLib_OBJ_ID_ERROR;
            return ERROR;
        }
        s->handle.store(0, std::memory_order_release);
        releaseAll(s->queue, WaitState::Deleted);
        s->waiters.store(0, std::memory_order_relaxed);
        s->owner.store(nullptr, std::memory_order_relaxed);
        s->depth = 0;
    }
    // Released waiters still take the slot's mutex once to leave; it stays valid (slots are
    // never freed) and they read nothing else of the slot.
    freeSlot(h);
    return OK;
}

} // namespace
} // namespace zuvx

using namespace zuvx;

extern "C" {

SEM_ID semBCreate(int options, SEM_B_STATE initialState) {
    if (injectedFailure(Injected::SemBCreate)) {
        return nullptr;
    }
    if (initialState != SEM_EMPTY && initialState != SEM_FULL) {
        errno = S_semLib_INVALID_STATE;
        return nullptr;
    }
    std::uintptr_t h = 0;
    Slot* s = allocSlot(h);
    if (s == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    return publish(s, h, Kind::Binary, options, initialState == SEM_FULL ? 1 : 0);
}

SEM_ID semMCreate(int options) {
    if ((options & SEM_INVERSION_SAFE) != 0 && (options & SEM_Q_PRIORITY) == 0) {
        errno = S_semLib_INVALID_OPTION;
        return nullptr;
    }
    std::uintptr_t h = 0;
    Slot* s = allocSlot(h);
    if (s == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    return publish(s, h, Kind::Mutex, options, 0);
}

STATUS semTake(SEM_ID semId, _Vx_ticks_t timeout) {
    const Use use(semId);
    Slot* const s = use.slot();
    if (s == nullptr) {
        return ERROR;
    }
    return s->kind == Kind::Binary ? binaryTake(s, handleOf(semId), timeout)
                                   : mutexTake(s, handleOf(semId), timeout);
}

STATUS semGive(SEM_ID semId) {
    const Use use(semId);
    Slot* const s = use.slot();
    if (s == nullptr) {
        return ERROR;
    }
    return s->kind == Kind::Binary ? binaryGive(s, handleOf(semId)) : mutexGive(s);
}

STATUS semFlush(SEM_ID semId) {
    const Use use(semId);
    Slot* const s = use.slot();
    if (s == nullptr) {
        return ERROR;
    }
    if (s->kind != Kind::Binary) {
        errno = S_semLib_INVALID_OPERATION;
        return ERROR;
    }
    return binaryFlush(s, handleOf(semId));
}

STATUS semDelete(SEM_ID semId) {
    const Use use(semId);
    Slot* const s = use.slot();
    if (s == nullptr) {
        return ERROR;
    }
    return s->kind == Kind::Binary ? binaryDelete(s, handleOf(semId)) : mutexDelete(s, handleOf(semId));
}

} // extern "C"

namespace vxtest {

void semHoldNext(SEM_ID semId) {
    g_hold.armed.store(handleOf(semId), std::memory_order_release);
}

bool semWaitHeld(int timeoutMs) {
    std::unique_lock<std::mutex> lock(g_hold.m);
    return g_hold.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return g_hold.held; });
}

void semHoldRelease() {
    g_hold.armed.store(0, std::memory_order_release);
    std::lock_guard<std::mutex> lock(g_hold.m);
    if (g_hold.held) {
        g_hold.released = true;
        g_hold.cv.notify_all();
    }
}

std::size_t semFreeSlots() {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    std::size_t n = 0;
    for (std::uint32_t i = g_freeHead; i != kNone; i = slotAt(i)->nextFree) {
        ++n;
    }
    return n;
}

bool semSameSlot(SEM_ID a, SEM_ID b) {
    return (handleOf(a) & kIndexMask) == (handleOf(b) & kIndexMask);
}

int semWaiters(SEM_ID semId) {
    const Use use(semId);
    Slot* const s = use.slot();
    if (s == nullptr) {
        return 0;
    }
    return s->kind == Kind::Binary ? static_cast<int>(s->state.load(std::memory_order_acquire) / kOneWaiter)
                                   : s->waiters.load(std::memory_order_acquire);
}

} // namespace vxtest
