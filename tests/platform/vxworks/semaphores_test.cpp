/*
 * Exercises binary semaphores and mutexes: creation, takes with and without a time-out, gives,
 * flushes and deletion, first step by step and then with tasks racing each other. The usual
 * pattern is to start a task that blocks, wait with waitersReach until it is queued, act on the
 * semaphore, and wait with ended before reading what the task wrote. Waits that could hang are
 * mostly bounded by kBoundTicks, so that a lost wake-up shows as a failure. The later cases repeat
 * short rounds with varying delays, or hold a call at a chosen point, to reach orderings that are
 * rare otherwise.
 */
#include "VxTestSupport.h"

#include "errnoLib.h"
#include "objLib.h"
#include "semLib.h"
#include "taskLib.h"
#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using vxsupport::ended;
using vxsupport::kBoundTicks;
using vxsupport::spawn;
using vxsupport::waitersReach;

namespace {

// SEM_INVERSION_SAFE goes together with SEM_Q_PRIORITY: the Creation case shows that semMCreate
// refuses it with a FIFO queue.
constexpr int kMutexOptions = SEM_Q_PRIORITY | SEM_DELETE_SAFE | SEM_INVERSION_SAFE;

// A task blocked in semTake; keeps what the call returned.
struct Taker {
    // Set last, after status and err, which are plain fields. The cases read those two once the
    // task has ended.
    std::atomic<bool> done{false};
    STATUS status = OK;
    int err = 0;
    TASK_ID id = TASK_ID_ERROR;

    // The task writes through this pointer, so the Taker must stay in place until ended has
    // confirmed that the task is over.
    void start(SEM_ID sem, _Vx_ticks_t timeout) {
        id = spawn("tTaker", [this, sem, timeout] {
            // The error number belongs to the calling task. It is cleared and read inside this
            // task, since the test's own task could not see it.
            errno = 0;
            status = semTake(sem, timeout);
            err = errnoGet();
            done = true;
        });
    }
};

// The semaphore call is the first argument, so it has finished before the body reads the error
// number. No other call that could set an error may come in between.
void expectError(STATUS s, int err) {
    EXPECT_EQ(ERROR, s);
    EXPECT_EQ(err, errnoGet());
}

} // namespace

TEST(Semaphores, Creation) {
    SEM_ID empty = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    SEM_ID full = semBCreate(SEM_Q_FIFO, SEM_FULL);
    SEM_ID mutex = semMCreate(kMutexOptions);
    ASSERT_NE(nullptr, empty);
    ASSERT_NE(nullptr, full);
    ASSERT_NE(nullptr, mutex);
    EXPECT_NE(empty, full);

    expectError(semTake(empty, NO_WAIT), S_objLib_OBJ_UNAVAILABLE);
    // A semaphore created full allows one take, and the next finds it empty.
    EXPECT_EQ(OK, semTake(full, NO_WAIT));
    expectError(semTake(full, NO_WAIT), S_objLib_OBJ_UNAVAILABLE);
    EXPECT_EQ(OK, semTake(mutex, NO_WAIT));
    EXPECT_EQ(OK, semGive(mutex));

    errno = 0;
    // A value that is neither SEM_EMPTY nor SEM_FULL must give null and an error, not a semaphore
    // in some default state.
    EXPECT_EQ(nullptr, semBCreate(SEM_Q_FIFO, static_cast<SEM_B_STATE>(2)));
    EXPECT_EQ(S_semLib_INVALID_STATE, errnoGet());
    errno = 0;
    EXPECT_EQ(nullptr, semMCreate(SEM_Q_FIFO | SEM_INVERSION_SAFE));
    EXPECT_EQ(S_semLib_INVALID_OPTION, errnoGet());
    // A FIFO queue is fine for a mutex as long as inversion safety is not asked for.
    SEM_ID fifoMutex = semMCreate(SEM_Q_FIFO | SEM_DELETE_SAFE);
    EXPECT_NE(nullptr, fifoMutex);

    for (SEM_ID s : {empty, full, mutex, fifoMutex}) {
        EXPECT_EQ(OK, semDelete(s));
    }
}

TEST(Semaphores, InjectedCreationFailures) {
    // The next two creations fail with the given error number, and the third works again without
    // any reset.
    vxtest::failNext(vxtest::Call::SemBCreate, 2, 0x00110001);
    for (int i = 0; i < 2; ++i) {
        errno = 0;
        EXPECT_EQ(nullptr, semBCreate(SEM_Q_PRIORITY, SEM_EMPTY));
        EXPECT_EQ(0x00110001, errnoGet());
    }
    SEM_ID s = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(OK, semDelete(s));
}

TEST(Semaphores, ZeroAndDeletedIdsFailAtOnce) {
    SEM_ID deletedBinary = semBCreate(SEM_Q_FIFO, SEM_FULL);
    SEM_ID deletedMutex = semMCreate(kMutexOptions);
    ASSERT_EQ(OK, semTake(deletedMutex, NO_WAIT)); // deleted while owned
    ASSERT_EQ(OK, semDelete(deletedBinary));
    ASSERT_EQ(OK, semDelete(deletedMutex));
    // Slots are reused: the new semaphores must not answer to the old ids.
    SEM_ID reused1 = semBCreate(SEM_Q_FIFO, SEM_FULL);
    SEM_ID reused2 = semMCreate(kMutexOptions);
    ASSERT_NE(nullptr, reused1);
    ASSERT_NE(nullptr, reused2);

    // The three takes cover the separate ways of waiting. A bad id has to be noticed before the
    // wait starts: the take with WAIT_FOREVER would otherwise hang the whole run. The lambdas
    // capture nothing, so they convert to the same plain function pointer type as semGive and its
    // like.
    struct Op {
        const char* name;
        STATUS (*call)(SEM_ID);
    } ops[] = {
        {"take NO_WAIT", [](SEM_ID s) { return semTake(s, NO_WAIT); }},
        {"take 2 ticks", [](SEM_ID s) { return semTake(s, 2); }},
        {"take WAIT_FOREVER", [](SEM_ID s) { return semTake(s, WAIT_FOREVER); }},
        {"give", semGive},
        {"flush", semFlush},
        {"delete", semDelete},
    };
    const SEM_ID ids[] = {nullptr, deletedBinary, deletedMutex};
    for (const Op& op : ops) {
        for (SEM_ID id : ids) {
            SCOPED_TRACE(op.name);
            errno = 0;
            expectError(op.call(id), S_objLib_OBJ_ID_ERROR);
        }
    }
    // The reused ones are untouched: still full, still free.
    EXPECT_EQ(OK, semTake(reused1, NO_WAIT));
    EXPECT_EQ(OK, semTake(reused2, NO_WAIT));
    EXPECT_EQ(OK, semGive(reused2));
    EXPECT_EQ(OK, semDelete(reused1));
    EXPECT_EQ(OK, semDelete(reused2));
}

TEST(Semaphores, TimedTakesReportTheTimeout) {
    SEM_ID binary = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    SEM_ID mutex = semMCreate(kMutexOptions);
    SEM_ID held = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
    SEM_ID release = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
    // The mutex is held by another task for the whole case.
    const TASK_ID holder = spawn("tHolder", [mutex, held, release] {
        // The mutex is recursive, so a take by the test's own task would nest and succeed. A
        // different owner is needed to make the takes below fail.
        semTake(mutex, WAIT_FOREVER);
        semGive(held);
        // Bounded, so that this task still ends when a failed assertion leaves the case before the
        // release is given.
        semTake(release, kBoundTicks);
        semGive(mutex);
    });
    ASSERT_NE(TASK_ID_ERROR, holder);
    // Waits until the holder really owns the mutex. Without this the first take below could get
    // it.
    ASSERT_EQ(OK, semTake(held, kBoundTicks));

    struct Case {
        _Vx_ticks_t timeout;
        int err;
    } cases[] = {{NO_WAIT, S_objLib_OBJ_UNAVAILABLE}, {1, S_objLib_OBJ_TIMEOUT}, {3, S_objLib_OBJ_TIMEOUT}};
    // A take that does not wait reports the object as unavailable, while one that waited, even for
    // a single tick, reports a time-out. Both kinds of semaphore must agree on this.
    for (const Case& c : cases) {
        for (SEM_ID s : {binary, mutex}) {
            SCOPED_TRACE(c.timeout);
            errno = 0;
            expectError(semTake(s, c.timeout), c.err);
            EXPECT_EQ(0, vxtest::semWaiters(s)); // a timed-out waiter leaves the queue
        }
    }
    ASSERT_EQ(OK, semGive(release));
    ASSERT_TRUE(ended(holder));
    // With the holder gone the mutex is free again, and the takes that timed out must not have
    // left any claim on it.
    EXPECT_EQ(OK, semTake(mutex, 3));
    EXPECT_EQ(OK, semGive(mutex));
    for (SEM_ID s : {binary, mutex, held, release}) {
        semDelete(s);
    }
}

TEST(Semaphores, BinaryGivesDoNotCount) {
    SEM_ID s = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    EXPECT_EQ(OK, semGive(s));
    // The second give finds the semaphore full. It still returns OK but adds nothing, so one take
    // succeeds and the next fails.
    EXPECT_EQ(OK, semGive(s));
    EXPECT_EQ(OK, semTake(s, NO_WAIT));
    expectError(semTake(s, NO_WAIT), S_objLib_OBJ_UNAVAILABLE);
    semDelete(s);
}

TEST(Semaphores, GiveReleasesOneWaiterInArrivalOrder) {
    SEM_ID s = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    // The released tasks append to the same vector, so the lock guards it.
    std::mutex orderLock;
    std::vector<int> order;
    constexpr int kWaiters = 3;
    TASK_ID ids[kWaiters];
    for (int i = 0; i < kWaiters; ++i) {
        ids[i] = spawn("tGiveWaiter", [s, i, &order, &orderLock] {
            if (semTake(s, WAIT_FOREVER) == OK) {
                std::lock_guard<std::mutex> lock(orderLock);
                order.push_back(i);
            }
        });
        // The next task starts once this one is queued, which fixes the arrival order as 0, 1, 2.
        ASSERT_TRUE(waitersReach(s, i + 1)); // queued one after another
    }
    for (int i = 0; i < kWaiters; ++i) {
        ASSERT_EQ(OK, semGive(s));
        // Waiting for the task before the next give makes the recorded order the order of release.
        // Two tasks released together could append either way round.
        ASSERT_TRUE(ended(ids[i]));
        // With three waiters the count after each give is 2, then 1, then 0.
        EXPECT_EQ(kWaiters - 1 - i, vxtest::semWaiters(s));
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    expectError(semTake(s, NO_WAIT), S_objLib_OBJ_UNAVAILABLE); // each give went to a waiter
    semDelete(s);
}

TEST(Semaphores, FlushReleasesOnlyTheTasksWaitingAtThatMoment) {
    SEM_ID s = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    Taker takers[3];
    for (int i = 0; i < 3; ++i) {
        takers[i].start(s, WAIT_FOREVER);
        ASSERT_NE(TASK_ID_ERROR, takers[i].id);
    }
    // A flush reaches just the tasks already queued, so a taker that arrived late would stay
    // blocked for good.
    ASSERT_TRUE(waitersReach(s, 3));
    ASSERT_EQ(OK, semFlush(s));
    for (Taker& t : takers) {
        ASSERT_TRUE(ended(t.id));
        EXPECT_EQ(OK, t.status);
    }
    EXPECT_EQ(0, vxtest::semWaiters(s));
    // A flush leaves nothing behind for later takers, and does not fill the semaphore.
    expectError(semTake(s, NO_WAIT), S_objLib_OBJ_UNAVAILABLE);
    // The take that waits follows a different path from the one before, and a release left over
    // from the flush would wake it early.
    expectError(semTake(s, 2), S_objLib_OBJ_TIMEOUT);
    // ...nor empty a full one.
    ASSERT_EQ(OK, semGive(s));
    ASSERT_EQ(OK, semFlush(s));
    EXPECT_EQ(OK, semTake(s, NO_WAIT));
    semDelete(s);
}

TEST(Semaphores, DeleteReleasesWaitersWithAnError) {
    SEM_ID binary = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    SEM_ID mutex = semMCreate(kMutexOptions);
    // The test owns the mutex, so that the takers below have to block.
    ASSERT_EQ(OK, semTake(mutex, NO_WAIT));
    Taker onBinary[2], onMutex[2];
    for (int i = 0; i < 2; ++i) {
        // One taker waits without limit and the other with a time-out, since deletion has to wake
        // both kinds of wait. The bounded one must report the deletion and not a time-out.
        onBinary[i].start(binary, i == 0 ? WAIT_FOREVER : kBoundTicks);
        onMutex[i].start(mutex, i == 0 ? WAIT_FOREVER : kBoundTicks);
    }
    ASSERT_TRUE(waitersReach(binary, 2));
    ASSERT_TRUE(waitersReach(mutex, 2));
    ASSERT_EQ(OK, semDelete(binary));
    // The mutex is deleted while the test still owns it. There is no give afterwards, because the
    // id is no longer valid.
    ASSERT_EQ(OK, semDelete(mutex));
    for (Taker* group : {onBinary, onMutex}) {
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(ended(group[i].id));
            EXPECT_EQ(ERROR, group[i].status);
            EXPECT_EQ(S_objLib_OBJ_DELETED, group[i].err);
        }
    }
}

TEST(Semaphores, MutexIsRecursiveForItsOwnerOnly) {
    SEM_ID m = semMCreate(kMutexOptions);
    ASSERT_EQ(OK, semTake(m, WAIT_FOREVER));
    ASSERT_EQ(OK, semTake(m, NO_WAIT));

    // Tries the mutex from a second task, because a take from this one would just nest. It waits
    // for that task to end before it returns the result, and a successful take is given back at
    // once so that the mutex is left as it was found.
    auto otherTake = [m](_Vx_ticks_t timeout, int& err) {
        STATUS result = OK;
        const TASK_ID id = spawn("tOther", [&, m, timeout] {
            errno = 0;
            result = semTake(m, timeout);
            err = errnoGet();
            if (result == OK) {
                semGive(m);
            }
        });
        EXPECT_TRUE(ended(id));
        return result;
    };
    int err = 0;
    EXPECT_EQ(ERROR, otherTake(NO_WAIT, err));
    EXPECT_EQ(S_objLib_OBJ_UNAVAILABLE, err);
    EXPECT_EQ(ERROR, otherTake(2, err));
    EXPECT_EQ(S_objLib_OBJ_TIMEOUT, err);

    // Only the owner gives; one give per take.
    STATUS foreignGive = OK;
    int foreignErr = 0;
    const TASK_ID giver = spawn("tForeignGive", [&, m] {
        foreignGive = semGive(m);
        foreignErr = errnoGet();
    });
    ASSERT_TRUE(ended(giver));
    EXPECT_EQ(ERROR, foreignGive);
    EXPECT_EQ(S_semLib_INVALID_OPERATION, foreignErr);

    // Two takes need two gives: the first lowers the depth from 2 to 1 and the mutex stays held,
    // the second frees it.
    ASSERT_EQ(OK, semGive(m));
    EXPECT_EQ(ERROR, otherTake(NO_WAIT, err)); // one level still held
    ASSERT_EQ(OK, semGive(m));
    EXPECT_EQ(OK, otherTake(NO_WAIT, err));
    expectError(semGive(m), S_semLib_INVALID_OPERATION); // not held any more
    // A flush is for binary semaphores. A mutex refuses it even when nobody holds it.
    expectError(semFlush(m), S_semLib_INVALID_OPERATION);
    semDelete(m);
}

TEST(Semaphores, MutexGoesToTheBlockedWaiterWhenReleased) {
    SEM_ID m = semMCreate(kMutexOptions);
    SEM_ID proceed = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
    ASSERT_EQ(OK, semTake(m, NO_WAIT));
    std::atomic<bool> owned{false};
    const TASK_ID id = spawn("tMutexWaiter", [&, m, proceed] {
        if (semTake(m, WAIT_FOREVER) == OK) {
            owned = true;
            // Keeps the mutex until the test has made its own attempt. If the task gave it back at
            // once, the take that is expected to fail could succeed.
            semTake(proceed, kBoundTicks);
            semGive(m);
        }
    });
    ASSERT_TRUE(waitersReach(m, 1));
    // The give passes the mutex on to the task that is blocked, and owned shows when that task has
    // it.
    ASSERT_EQ(OK, semGive(m));
    ASSERT_TRUE(vxsupport::eventually([&] { return owned.load(); }));
    expectError(semTake(m, NO_WAIT), S_objLib_OBJ_UNAVAILABLE);
    ASSERT_EQ(OK, semGive(proceed));
    ASSERT_TRUE(ended(id));
    EXPECT_EQ(OK, semTake(m, NO_WAIT));
    EXPECT_EQ(OK, semGive(m));
    semDelete(m);
    semDelete(proceed);
}

TEST(Semaphores, BlockingGivesTheTaskLockUpAndTakesItBack) {
    for (bool onMutex : {false, true}) {
        SCOPED_TRACE(onMutex ? "mutex" : "binary");
        SEM_ID s = onMutex ? semMCreate(kMutexOptions) : semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
        if (onMutex) {
            // The test's own take makes the mutex unavailable. The binary semaphore was created
            // empty and needs no such step.
            ASSERT_EQ(OK, semTake(s, NO_WAIT));
        }
        STATUS taken = ERROR, unlock1 = ERROR, unlock2 = ERROR, unlock3 = OK;
        const TASK_ID id = spawn("tBlocksLocked", [&, s, onMutex] {
            // The lock is taken twice so that the depth matters: a blocking take must let go of
            // both levels, and must restore both before it returns.
            taskLock();
            taskLock();
            taken = semTake(s, WAIT_FOREVER);
            unlock1 = taskUnlock();
            unlock2 = taskUnlock();
            // A third unlock has to fail. If it succeeded, the take would have restored more
            // levels than it gave up.
            unlock3 = taskUnlock();
            if (onMutex) {
                semGive(s);
            }
        });
        ASSERT_TRUE(waitersReach(s, 1));
        // The task is queued and still inside its two locks, yet another task can get the lock. If
        // blocking kept it, the whole system would stand still until the give.
        EXPECT_TRUE(vxsupport::taskLockIsFree());
        // For the mutex this is the owner's give, for the binary semaphore a plain one. Either way
        // the blocked take returns OK.
        ASSERT_EQ(OK, semGive(s));
        ASSERT_TRUE(ended(id));
        EXPECT_EQ(OK, taken);
        EXPECT_EQ(OK, unlock1); // both levels held again on return
        EXPECT_EQ(OK, unlock2);
        EXPECT_EQ(ERROR, unlock3);
        semDelete(s);
    }
}

TEST(Semaphores, UncontendedPathsStayOffTheKernelMutex) {
    SEM_ID m = semMCreate(kMutexOptions);
    SEM_ID b = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    // The counter is compared before and after 1000 rounds of seven calls. Not one of those 7000
    // calls may raise it.
    const std::uint64_t before = vxtest::kernelEntries();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(OK, semTake(m, WAIT_FOREVER));
        ASSERT_EQ(OK, semTake(m, WAIT_FOREVER));
        ASSERT_EQ(OK, semGive(m));
        ASSERT_EQ(OK, semGive(m));
        // The flush meets no waiter, the give fills the semaphore and the take empties it again,
        // so every round starts from the same state.
        ASSERT_EQ(OK, semFlush(b));
        ASSERT_EQ(OK, semGive(b));
        ASSERT_EQ(OK, semTake(b, WAIT_FOREVER));
    }
    EXPECT_EQ(before, vxtest::kernelEntries());

    // They go on while another task holds the task lock.
    ASSERT_EQ(OK, taskLock());
    std::atomic<bool> done{false};
    const TASK_ID id = spawn("tBesideTheLock", [&, m, b] {
        for (int i = 0; i < 100; ++i) {
            semTake(m, WAIT_FOREVER);
            semGive(m);
            semGive(b);
            semTake(b, WAIT_FOREVER);
        }
        done = true;
    });
    // The outcome is kept in a variable and checked after the unlock. An assertion here would
    // leave the case with the task lock still held.
    const bool ranBesideLock = vxsupport::eventually([&] { return done.load(); });
    ASSERT_EQ(OK, taskUnlock());
    EXPECT_TRUE(ranBesideLock);
    ASSERT_TRUE(ended(id));
    semDelete(m);
    semDelete(b);
}

namespace {
// Busy work of a length that varies from round to round, to move the two tasks' steps
// against each other.
void spin(int round, int salt) {
    // Volatile, so that the compiler cannot drop a loop whose result nobody uses.
    volatile int sink = 0;
    // The remainder keeps the work between 0 and 256 steps. With the two salts used below, round 1
    // gives 209 and 130 steps and round 2 gives 161 and 3, so the distance between the tasks keeps
    // changing. The product stays far below the int limit for 3000 rounds.
    const int n = (round * salt) % 257;
    for (int i = 0; i < n; ++i) {
        sink = sink + i;
    }
}
} // namespace

// One task sets a flag and flushes (or gives); the other tests the flag and blocks under the
// task lock, with some work between the test and the block. A lost wake-up leaves the waiter
// blocked until its (generous) time-out.
TEST(Semaphores, TestFlagThenBlockUnderTheTaskLockLosesNoWakeUp) {
    constexpr int kRounds = 3000;
    SEM_ID event = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    std::atomic<int> flag{0};
    std::atomic<int> acked{0}; // polled, so that both tasks stay busy and their steps interleave
    std::atomic<int> lost{0};
    std::atomic<int> blocked{0};

    const TASK_ID waiter = spawn("tFlagWaiter", [&, event] {
        for (int round = 1; round <= kRounds; ++round) {
            taskLock();
            bool woken = true;
            // The flag is tested again after every wake-up, because a take can succeed for an old
            // reason. If the waiter sees the flag of round 4 before it blocks, that round's give
            // leaves the semaphore full, and the take of round 5 returns at once with the flag
            // perhaps still at 4.
            while (woken && flag.load(std::memory_order_relaxed) < round) {
                spin(round, 7919);
                blocked.fetch_add(1, std::memory_order_relaxed);
                // This is the step under test: the task lock is given up here, and a flush that
                // comes after the flag test must still find this task waiting.
                woken = semTake(event, kBoundTicks) == OK;
            }
            taskUnlock();
            // The lock is already released at this point, so a lost wake-up does not end the task
            // with the lock held.
            if (!woken) {
                lost.fetch_add(1);
                return;
            }
            acked.store(round, std::memory_order_release);
        }
    });
    ASSERT_NE(TASK_ID_ERROR, waiter);
    bool ackedInTime = true;
    for (int round = 1; round <= kRounds && lost == 0 && ackedInTime; ++round) {
        spin(round, 104729);
        // The flag is stored before the release, so a waiter that wakes finds it set. The relaxed
        // order adds no ordering of its own and leaves that to the semaphore and lock calls.
        flag.store(round, std::memory_order_relaxed);
        // Every fourth round gives and the others flush. A give that finds no waiter stays in the
        // semaphore, but a flush leaves nothing behind, so the flush rounds are the ones that show
        // a waiter missed on its way into the wait.
        ASSERT_EQ(OK, round % 4 != 0 ? semFlush(event) : semGive(event));
        // The next round starts after the acknowledgement, so the flag is at most one round ahead
        // of the waiter. A reported loss ends the wait early.
        ackedInTime = vxsupport::eventually([&] { return acked.load() == round || lost != 0; });
    }
    ASSERT_TRUE(ended(waiter));
    EXPECT_EQ(0, lost.load());
    EXPECT_TRUE(ackedInTime);
    EXPECT_GT(blocked.load(), 0); // the waiter did block, so the wake-ups were exercised
    semDelete(event);
}

// A release that meets a taker on its way into the wait: the taker must not stay blocked.
TEST(Semaphores, ReleaseRacingATakerLosesNoWakeUp) {
    constexpr int kRounds = 3000;
    for (bool onMutex : {false, true}) {
        SCOPED_TRACE(onMutex ? "mutex" : "binary");
        SEM_ID sem = onMutex ? semMCreate(kMutexOptions) : semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
        std::atomic<int> go{0};
        std::atomic<int> acked{0};
        std::atomic<int> lost{0};
        const TASK_ID taker = spawn("tRacingTaker", [&, sem, onMutex] {
            for (int round = 1; round <= kRounds; ++round) {
                // Both tasks begin the round from the same signal, and the two different spins
                // then shift the take against the give.
                if (!vxsupport::eventually([&] { return go.load() == round; })) {
                    return;
                }
                spin(round, 7919);
                if (semTake(sem, kBoundTicks) != OK) {
                    lost.fetch_add(1);
                    return;
                }
                // Given back before the round is acknowledged, so that the test's take without
                // waiting at the start of the next round finds the mutex free.
                if (onMutex) {
                    semGive(sem);
                }
                acked.store(round);
            }
        });
        ASSERT_NE(TASK_ID_ERROR, taker);
        bool ackedInTime = true;
        for (int round = 1; round <= kRounds && lost == 0 && ackedInTime; ++round) {
            if (onMutex) {
                // Taken before the round is announced, so the taker meets a held mutex or one that
                // is just being released.
                ASSERT_EQ(OK, semTake(sem, NO_WAIT));
            }
            go.store(round);
            spin(round, 104729);
            // If the taker is queued already, the give wakes it. If it is not, the binary
            // semaphore stays full or the mutex free, and the later take succeeds at once. A taker
            // caught between those two states is what this case looks for.
            ASSERT_EQ(OK, semGive(sem));
            ackedInTime = vxsupport::eventually([&] { return acked.load() == round || lost != 0; });
        }
        // This matches no round, so a taker that is still in its loop after an early stop cannot
        // start another one and leaves when its own wait runs out.
        go.store(-1);
        ASSERT_TRUE(ended(taker));
        EXPECT_EQ(0, lost.load());
        EXPECT_TRUE(ackedInTime);
        semDelete(sem);
    }
}

// Two gives that meet each other on a binary semaphore with blocked tasks: each give counts.
// With one task blocked it is released and the semaphore is left full; with two, both are
// released. Once both gives have returned, nobody may be left waiting.
TEST(Semaphores, ConcurrentGivesEachCount) {
    constexpr int kRounds = 400;
    for (int blocked : {1, 2}) {
        SCOPED_TRACE(blocked);
        int wrongRounds = 0;
        for (int round = 0; round < kRounds && wrongRounds == 0; ++round) {
            // Each round has a new semaphore, so nothing from an earlier pair of gives can hide a
            // loss or make one up.
            SEM_ID sem = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
            Taker takers[2];
            for (int i = 0; i < blocked; ++i) {
                // A bounded wait, so that a taker which is missed ends by itself even if the case
                // stops early.
                takers[i].start(sem, kBoundTicks);
                ASSERT_NE(TASK_ID_ERROR, takers[i].id);
            }
            ASSERT_TRUE(waitersReach(sem, blocked));
            // Both givers block at one gate and are released together, so that their gives meet
            // without either spinning for the processor.
            std::mutex gateMutex;
            std::condition_variable gate;
            int ready = 0;
            bool go = false;
            TASK_ID givers[2];
            for (TASK_ID& giver : givers) {
                giver = spawn("tConcurrentGiver", [&, sem] {
                    {
                        std::unique_lock<std::mutex> lock(gateMutex);
                        ++ready;
                        // The givers and the test wait on the same condition variable. Waking a
                        // single waiter could pick the other giver, and the test would not learn
                        // that both are ready.
                        gate.notify_all();
                        // The condition is checked under the mutex, so a wake-up meant for the
                        // test, or a spurious one, sends the giver back to waiting.
                        gate.wait(lock, [&] { return go; });
                    }
                    semGive(sem);
                });
                ASSERT_NE(TASK_ID_ERROR, giver);
            }
            {
                std::unique_lock<std::mutex> lock(gateMutex);
                // The wait lets go of the mutex, which the givers need in order to count
                // themselves in. The test then sets go while holding it, so no giver can miss the
                // change.
                ASSERT_TRUE(gate.wait_for(lock, std::chrono::milliseconds(vxsupport::kBoundMs),
                                          [&] { return ready == 2; }));
                go = true;
                gate.notify_all();
            }
            for (TASK_ID giver : givers) {
                ASSERT_TRUE(ended(giver));
            }
            const int left = vxtest::semWaiters(sem);
            const STATUS spare = semTake(sem, NO_WAIT);
            // With one task blocked, one give releases it and the other fills the semaphore, so
            // the spare take succeeds. With two blocked, both gives are used up and the take
            // fails. In both cases nobody may be left in the queue.
            if (left != 0 || spare != (blocked == 1 ? OK : ERROR)) {
                ++wrongRounds;
            }
            semFlush(sem); // a task left blocked goes now
            for (int i = 0; i < blocked; ++i) {
                ASSERT_TRUE(ended(takers[i].id));
                EXPECT_EQ(OK, takers[i].status);
            }
            semDelete(sem);
        }
        EXPECT_EQ(0, wrongRounds);
    }
}

TEST(Semaphores, ACallMeetingTheDeletionOfItsIdNeverActsOnALaterSemaphore) {
    // Each call is held after it has checked its id; meanwhile the id is deleted and every freed
    // slot is taken by a new semaphore in the state the stale call would change. Released, the
    // call must not touch any of them.
    enum class Kind { BinaryGive, BinaryTake, MutexTake };
    for (Kind kind : {Kind::BinaryGive, Kind::BinaryTake, Kind::MutexTake}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const bool mutex = kind == Kind::MutexTake;
        SEM_ID old = mutex ? semMCreate(kMutexOptions) : semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
        ASSERT_NE(nullptr, old);
        // Armed before the task starts, so that its first call on this id is the one that is held.
        vxtest::semHoldNext(old);
        const TASK_ID caller = spawn("tStaleCaller", [kind, old] {
            if (kind == Kind::BinaryGive) {
                semGive(old);
            } else {
                semTake(old, NO_WAIT);
            }
        });
        ASSERT_NE(TASK_ID_ERROR, caller);
        // The deletion must come after the call has checked its id. If it came earlier, the call
        // would just fail on a bad id and the case would show nothing.
        ASSERT_TRUE(vxtest::semWaitHeld(vxsupport::kBoundMs));
        ASSERT_EQ(OK, semDelete(old));
        std::vector<SEM_ID> later;
        bool sameSlot = false;
        // One more creation than there are free slots, for instance four when three are reported,
        // so that no free slot is left out. Each of them must still succeed.
        for (std::size_t n = vxtest::semFreeSlots() + 1; n > 0; --n) {
            // The starting state is the one the held call would alter: empty for a give, full for
            // a take, and free for a mutex take.
            later.push_back(kind == Kind::BinaryGive   ? semBCreate(SEM_Q_PRIORITY, SEM_EMPTY)
                            : kind == Kind::BinaryTake ? semBCreate(SEM_Q_PRIORITY, SEM_FULL)
                                                       : semMCreate(kMutexOptions));
            ASSERT_NE(nullptr, later.back());
            // The slot of the old id must stay out of use for as long as a call with that id is
            // under way.
            sameSlot = sameSlot || vxtest::semSameSlot(old, later.back());
        }
        EXPECT_FALSE(sameSlot) << "a slot was reused while a call with its old id was under way";
        // Released after all the new semaphores exist, so the call goes on at the moment when it
        // could do the most harm.
        vxtest::semHoldRelease();
        ASSERT_TRUE(ended(caller));
        int changed = 0;
        for (SEM_ID id : later) {
            if (kind == Kind::BinaryGive) {
                changed += semTake(id, NO_WAIT) == OK ? 1 : 0; // filled by the stale give
            } else if (kind == Kind::BinaryTake) {
                changed += semTake(id, NO_WAIT) == OK ? 0 : 1; // emptied by the stale take
            } else {
                // Owned by the stale take: another task cannot take it.
                STATUS taken = ERROR;
                const TASK_ID probe = spawn("tProbe", [&taken, id] {
                    taken = semTake(id, NO_WAIT);
                    // The probe gives the mutex back, since its task ends right afterwards and
                    // would otherwise still be the owner when the mutex is deleted.
                    if (taken == OK) {
                        semGive(id);
                    }
                });
                ASSERT_TRUE(ended(probe));
                changed += taken == OK ? 0 : 1;
            }
            semDelete(id);
        }
        EXPECT_EQ(0, changed);
    }
}

TEST(Semaphores, ContendedMutexKeepsExclusionAndWakesEveryWaiter) {
    constexpr int kTasks = 4;
    constexpr int kRounds = 2000;
    SEM_ID m = semMCreate(kMutexOptions);
    long counter = 0; // plain: only the semaphore protects it
    std::atomic<int> failures{0};
    TASK_ID ids[kTasks];
    for (int t = 0; t < kTasks; ++t) {
        ids[t] = spawn("tMutexCounter", [&, m, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Some takes are timed or nested, so that time-outs and nesting meet the hand-off.
                const _Vx_ticks_t timeout = (i + t) % 3 == 0 ? kBoundTicks : WAIT_FOREVER;
                if (semTake(m, timeout) != OK) {
                    // A failed take also skips the increment, so the total below falls short as
                    // well.
                    failures.fetch_add(1);
                    continue;
                }
                const bool nest = i % 5 == 0;
                if (nest) {
                    // The task owns the mutex already, so the nested take succeeds without
                    // waiting. It needs its own give, or the mutex would stay held after the outer
                    // one.
                    semTake(m, NO_WAIT);
                }
                // A separate read and write: if two tasks were inside together, one increment
                // would be lost. Four tasks of 2000 rounds must reach exactly 8000.
                counter = counter + 1;
                if (nest) {
                    semGive(m);
                }
                semGive(m);
            }
        });
        ASSERT_NE(TASK_ID_ERROR, ids[t]);
    }
    for (TASK_ID id : ids) {
        ASSERT_TRUE(ended(id));
    }
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(long(kTasks) * kRounds, counter);
    // After all the hand-offs the queue must be empty and the mutex free. An owner or a waiter
    // left behind would show here even if the total is right.
    EXPECT_EQ(0, vxtest::semWaiters(m));
    EXPECT_EQ(OK, semTake(m, NO_WAIT));
    semGive(m);
    semDelete(m);
}
