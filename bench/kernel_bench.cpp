// The kernel stand-in's synchronisation paths beside the standard library's, in one run.
// The message system takes a lock and sets an event for every message it posts, so the
// uncontended paths matter most: a free mutex semaphore, a give or flush that nobody waits for.
#include "semLib.h"
#include "taskLib.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// In VxWorks SEM_INVERSION_SAFE is valid only together with SEM_Q_PRIORITY, so the two must be
// kept or dropped as a pair.
constexpr int kMutexOptions = SEM_Q_PRIORITY | SEM_DELETE_SAFE | SEM_INVERSION_SAFE;

void MutexSem_TakeGive(benchmark::State& state) {
    SEM_ID m = semMCreate(kMutexOptions);
    for (auto _ : state) {
        semTake(m, WAIT_FOREVER);
        semGive(m);
    }
    semDelete(m);
}
BENCHMARK(MutexSem_TakeGive);

void MutexSem_NestedTakeGive(benchmark::State& state) {
    SEM_ID m = semMCreate(kMutexOptions);
    // This outer take makes the thread the owner, so the takes in the loop only raise the nesting
    // from 1 to 2 and the gives bring it back to 1. The semaphore is not free until the give after
    // the loop.
    semTake(m, WAIT_FOREVER);
    for (auto _ : state) {
        semTake(m, WAIT_FOREVER);
        semGive(m);
    }
    semGive(m);
    semDelete(m);
}
BENCHMARK(MutexSem_NestedTakeGive);

void StdMutex_LockUnlock(benchmark::State& state) {
    std::mutex m;
    for (auto _ : state) {
        m.lock();
        m.unlock();
    }
}
BENCHMARK(StdMutex_LockUnlock);

// The closer match for the mutex semaphore, which its owner may also take again.
void StdRecursiveMutex_LockUnlock(benchmark::State& state) {
    std::recursive_mutex m;
    for (auto _ : state) {
        m.lock();
        m.unlock();
    }
}
BENCHMARK(StdRecursiveMutex_LockUnlock);

// Only the first give changes the state from empty to full. A binary semaphore does not count, so
// the later gives find it already full.
void BinarySem_GiveNoWaiter(benchmark::State& state) {
    SEM_ID b = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    for (auto _ : state) {
        semGive(b);
    }
    semDelete(b);
}
BENCHMARK(BinarySem_GiveNoWaiter);

void BinarySem_GiveThenTake(benchmark::State& state) {
    SEM_ID b = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    for (auto _ : state) {
        semGive(b);
        // NO_WAIT is enough because the give just before filled the semaphore. The take empties it
        // again, so each iteration measures a real change of state, unlike the benchmark above.
        semTake(b, NO_WAIT);
    }
    semDelete(b);
}
BENCHMARK(BinarySem_GiveThenTake);

// A flush wakes the waiters without filling the semaphore, so it stays empty throughout.
void BinarySem_FlushNoWaiter(benchmark::State& state) {
    SEM_ID b = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    for (auto _ : state) {
        semFlush(b);
    }
    semDelete(b);
}
BENCHMARK(BinarySem_FlushNoWaiter);

void StdCondVar_NotifyOneNoWaiter(benchmark::State& state) {
    std::condition_variable cv;
    for (auto _ : state) {
        cv.notify_one();
    }
}
BENCHMARK(StdCondVar_NotifyOneNoWaiter);

void StdCondVar_NotifyAllNoWaiter(benchmark::State& state) {
    std::condition_variable cv;
    for (auto _ : state) {
        cv.notify_all();
    }
}
BENCHMARK(StdCondVar_NotifyAllNoWaiter);

void TaskLock_LockUnlock(benchmark::State& state) {
    for (auto _ : state) {
        taskLock();
        taskUnlock();
    }
}
BENCHMARK(TaskLock_LockUnlock);

// One post as the message system makes it: lock, queue, unlock, then set the manual-reset
// "not empty" event (a flag and a flush) with nobody waiting.
void Post_MutexSemAndFlush(benchmark::State& state) {
    SEM_ID m = semMCreate(kMutexOptions);
    SEM_ID event = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    std::atomic<bool> signalled{false};
    long queued = 0;
    for (auto _ : state) {
        semTake(m, WAIT_FOREVER);
        ++queued;
        semGive(m);
        // The flag goes first because a flush is not remembered: a thread that comes to wait later
        // can learn of the event only from the flag.
        signalled.store(true, std::memory_order_relaxed);
        semFlush(event);
    }
    benchmark::DoNotOptimize(queued);
    semDelete(event);
    semDelete(m);
}
BENCHMARK(Post_MutexSemAndFlush);

void Post_StdMutexAndCondVar(benchmark::State& state) {
    std::recursive_mutex m;
    std::mutex eventMutex;
    std::condition_variable event;
    bool signalled = false;
    long queued = 0;
    for (auto _ : state) {
        m.lock();
        ++queued;
        m.unlock();
        {
            // Setting the flag under the mutex keeps the change from falling between a waiter's
            // check and its wait, where the notification would be lost.
            std::lock_guard<std::mutex> lock(eventMutex);
            signalled = true;
        }
        event.notify_all();
    }
    benchmark::DoNotOptimize(queued);
    benchmark::DoNotOptimize(signalled);
}
BENCHMARK(Post_StdMutexAndCondVar);

// Contended: a round trip between two threads (both block every time).
void BinarySem_PingPong(benchmark::State& state) {
    SEM_ID ping = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    SEM_ID pong = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    std::atomic<bool> stop{false};
    std::thread partner([&] {
        while (semTake(ping, WAIT_FOREVER) == OK && !stop.load()) {
            semGive(pong);
        }
    });
    for (auto _ : state) {
        semGive(ping);
        semTake(pong, WAIT_FOREVER);
    }
    // Must precede the last give. In the other order the partner could wake, still read false,
    // give pong and block on ping for good, and join would hang.
    stop = true;
    semGive(ping);
    // The semaphores may be deleted only once the partner has stopped using them.
    partner.join();
    semDelete(ping);
    semDelete(pong);
}
// Wall time is measured because CPU time would leave out the periods when this thread is blocked.
BENCHMARK(BinarySem_PingPong)->UseRealTime();

void StdCondVar_PingPong(benchmark::State& state) {
    std::mutex m;
    std::condition_variable cv;
    // Starts at 0, then alternates: main sets 1, the partner answers with 2, and the next
    // iteration goes from 2 straight back to 1. Both threads wait on one condition variable, so
    // the predicates decide whose wake-up it is.
    int turn = 0; // 1: partner's, 2: main's
    bool stop = false;
    std::thread partner([&] {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            cv.wait(lock, [&] { return turn == 1 || stop; });
            if (stop) {
                return;
            }
            turn = 2;
            cv.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(m);
        turn = 1;
        cv.notify_all();
        // The wait releases the mutex, without which the partner could not take its turn.
        cv.wait(lock, [&] { return turn == 2; });
    }
    {
        // The block ends the lock before join: the partner needs the mutex to return from its wait
        // and see stop.
        std::lock_guard<std::mutex> lock(m);
        stop = true;
    }
    cv.notify_all();
    partner.join();
}
BENCHMARK(StdCondVar_PingPong)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
