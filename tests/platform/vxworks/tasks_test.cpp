/*
 * Runs real tasks and plain threads against the task calls and compares what the calls answer with
 * what the threads themselves saw. A typical test spawns a task that writes into the test's own
 * locals, waits with ended(), and only then reads them, so the locals must outlive the task. Where
 * a task has to be alive while it is examined, it blocks on an empty semaphore until the test
 * gives it. Armed failures, spawn records and the console capture come from vxtest and are shared
 * by the whole process, so tests use up or clear what they arm and compare against earlier state
 * where it may exist.
 */
#include "VxTestSupport.h"

#include "errnoLib.h"
#include "objLib.h"
#include "semLib.h"
#include "taskLib.h"
#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <thread>

using vxsupport::ended;
using vxsupport::spawn;

namespace {

// Measures the calling thread, so it has to run inside the task whose stack is in question. If the
// attributes cannot be read it returns 0, which fails the minimum checked later.
std::size_t realStackSize() {
    pthread_attr_t attr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}

// Filled in by the task and read by the test after the task has ended. The defaults are values
// that a task which ran properly replaces, so an entry that never ran does not pass for a good
// one.
struct Seen {
    _Vx_usr_arg_t args[9] = {};
    TASK_ID self = 0;
    std::size_t realStack = 0;
    STATUS info = ERROR;
    TASK_DESC desc = {};
    std::string name;
};

int recordingEntry(_Vx_usr_arg_t seen, _Vx_usr_arg_t a2, _Vx_usr_arg_t a3, _Vx_usr_arg_t a4, _Vx_usr_arg_t a5,
                   _Vx_usr_arg_t a6, _Vx_usr_arg_t a7, _Vx_usr_arg_t a8, _Vx_usr_arg_t a9,
                   _Vx_usr_arg_t a10) {
    // The first word carries the address of the Seen to fill; the other nine are plain values to
    // be compared.
    Seen* s = reinterpret_cast<Seen*>(seen);
    const _Vx_usr_arg_t rest[9] = {a2, a3, a4, a5, a6, a7, a8, a9, a10};
    std::copy(rest, rest + 9, s->args);
    s->self = taskIdSelf();
    s->realStack = realStackSize();
    s->info = taskInfoGet(taskIdSelf(), &s->desc);
    // The description is used only after a successful call, and the name is copied into a string
    // while the task is still running.
    if (s->info == OK) {
        s->name = s->desc.td_name;
    }
    return 0;
}

// On a 64-bit build the value needs 45 bits. An argument cut to 32 bits on its way would arrive as
// 0x56789abc and fail the comparison.
const _Vx_usr_arg_t kPointerWide = sizeof(_Vx_usr_arg_t) >= 8 ? _Vx_usr_arg_t(0x123456789abcLL) : 0x12345678;

// The task writes through the address of seen, so the caller must wait for the task to end before
// seen leaves scope.
TASK_ID spawnRecording(const char* name, int priority, int options, std::size_t stack, Seen& seen) {
    return taskSpawn(name, priority, options, stack, reinterpret_cast<FUNCPTR>(&recordingEntry),
                     reinterpret_cast<_Vx_usr_arg_t>(&seen), 2, 3, 4, 5, 6, 7, 8, 9, kPointerWide);
}

} // namespace

TEST(Tasks, SpawnRecordsWhatItWasGivenAndRunsTheEntryWithItsTenWords) {
    const std::string name = "Kestro Message Processing Thread with a name far longer than 31 characters";
    // The size asked for and the size really given are checked apart. Requests of 1000 and 65536
    // bytes must both get at least 1048576 real bytes, while 3145729 must not be cut down to that
    // minimum. The description and the spawn record still show the requested number.
    struct Case {
        std::size_t requested;
        std::size_t minReal;
    } cases[] = {{1000, 1024 * 1024}, {65536, 1024 * 1024}, {3 * 1024 * 1024 + 1, 3 * 1024 * 1024 + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        Seen seen;
        const TASK_ID id = spawnRecording(name.c_str(), 42, VX_FP_TASK | VX_NO_STACK_FILL, c.requested, seen);
        ASSERT_NE(TASK_ID_ERROR, id);
        ASSERT_NE(0, id);
        // Nothing in seen may be read before this wait succeeds, since the task is writing it
        // until then.
        ASSERT_TRUE(ended(id));

        const _Vx_usr_arg_t expected[9] = {2, 3, 4, 5, 6, 7, 8, 9, kPointerWide};
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(expected[i], seen.args[i]) << "word " << i + 2;
        }
        EXPECT_EQ(id, seen.self);
        EXPECT_GE(seen.realStack, c.minReal);
        ASSERT_EQ(OK, seen.info);
        EXPECT_EQ(id, seen.desc.td_id);
        EXPECT_EQ(name, seen.name);
        EXPECT_EQ(42, seen.desc.td_priority);
        EXPECT_EQ(VX_FP_TASK | VX_NO_STACK_FILL, seen.desc.td_options);
        EXPECT_EQ(c.requested, seen.desc.td_stackSize);
        EXPECT_EQ(reinterpret_cast<FUNCPTR>(&recordingEntry), seen.desc.td_entry);

        vxtest::SpawnRecord rec;
        // The record can still be looked up after the task has ended, with running turned false,
        // unlike the name and the description, which other tests here show to be gone by then.
        ASSERT_TRUE(vxtest::spawnRecord(id, rec));
        EXPECT_EQ(name, rec.name);
        EXPECT_EQ(42, rec.priority);
        EXPECT_EQ(VX_FP_TASK | VX_NO_STACK_FILL, rec.options);
        EXPECT_EQ(c.requested, rec.stackSize);
        EXPECT_GE(rec.realStackSize, c.minReal);
        EXPECT_EQ(reinterpret_cast<_Vx_usr_arg_t>(&seen), rec.args[0]);
        EXPECT_EQ(kPointerWide, rec.args[9]);
        EXPECT_FALSE(rec.running);
    }
    vxtest::SpawnRecord latest;
    // Three tasks have now been spawned under this one name, and the lookup must answer the last
    // of them, the one that asked for 3145729 bytes.
    ASSERT_TRUE(vxtest::spawnRecordByName(name.c_str(), latest));
    EXPECT_EQ(3u * 1024 * 1024 + 1, latest.stackSize);
    EXPECT_FALSE(vxtest::spawnRecordByName("never spawned", latest));
}

TEST(Tasks, SpawnWithoutNameIsNamedAfterItsId) {
    Seen seen;
    const TASK_ID id = spawnRecording(nullptr, 100, 0, 4096, seen);
    ASSERT_NE(TASK_ID_ERROR, id);
    ASSERT_TRUE(ended(id));
    EXPECT_EQ("t" + std::to_string(id), seen.name);
}

TEST(Tasks, SpawnFailures) {
    vxtest::SpawnRecord before; // from an earlier repetition of this test, if any
    const bool spawnedBefore = vxtest::spawnRecordByName("tInjected", before);
    // Two failures are armed and the loop uses up both, so the later spawn under the same name
    // gets through.
    vxtest::failNext(vxtest::Call::TaskSpawn, 2, 0x00110001);
    for (int i = 0; i < 2; ++i) {
        errno = 0;
        Seen seen;
        EXPECT_EQ(TASK_ID_ERROR, spawnRecording("tInjected", 100, 0, 4096, seen));
        EXPECT_EQ(0x00110001, errnoGet());
    }
    vxtest::SpawnRecord rec;
    // A failed spawn must leave no record. On a first run the name stays unknown; on a repeated
    // run the lookup still finds the earlier task, and the equal id shows that nothing newer was
    // added.
    ASSERT_EQ(spawnedBefore, vxtest::spawnRecordByName("tInjected", rec)); // nothing spawned
    if (spawnedBefore) {
        EXPECT_EQ(before.id, rec.id);
    }

    Seen seen;
    const TASK_ID id = spawnRecording("tInjected", 100, 0, 4096, seen);
    ASSERT_NE(TASK_ID_ERROR, id);
    EXPECT_TRUE(ended(id));

    // Clearing errno first makes sure the nonzero value seen afterwards was set by this refused
    // call and is not left from the injected failures.
    errno = 0;
    EXPECT_EQ(TASK_ID_ERROR, taskSpawn("tNoEntry", 100, 0, 4096, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_NE(0, errnoGet());

    // Five failures are armed and none is used before the clear, so a single one left over would
    // make the next spawn fail.
    vxtest::failNext(vxtest::Call::TaskSpawn, 5, 1);
    vxtest::clearFailures();
    const TASK_ID after = spawnRecording("tAfterClear", 100, 0, 4096, seen);
    ASSERT_NE(TASK_ID_ERROR, after);
    EXPECT_TRUE(ended(after));
}

TEST(Tasks, EveryThreadHasAStableNonZeroIdOfItsOwn) {
    const TASK_ID main1 = taskIdSelf();
    const TASK_ID main2 = taskIdSelf();
    EXPECT_NE(0, main1);
    EXPECT_NE(TASK_ID_ERROR, main1);
    EXPECT_EQ(main1, main2);

    TASK_ID other1 = 0, other2 = 0;
    // A std::thread does not come from taskSpawn, yet it must get an id on its first taskIdSelf
    // and keep it on the second.
    std::thread t([&] {
        other1 = taskIdSelf();
        other2 = taskIdSelf();
    });
    t.join();
    EXPECT_NE(0, other1);
    EXPECT_NE(TASK_ID_ERROR, other1);
    EXPECT_EQ(other1, other2);
    EXPECT_NE(main1, other1);
    EXPECT_EQ(main1, taskIdSelf());
}

TEST(Tasks, NameToIdFindsRunningTasksOnly) {
    SEM_ID release = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
    ASSERT_NE(nullptr, release);
    // The worker waits on the empty semaphore, which keeps it alive during the lookup. The bounded
    // wait lets it end by itself if the test stops early.
    const TASK_ID id = spawn("tNamedWorker", [release] { semTake(release, vxsupport::kBoundTicks); });
    ASSERT_NE(TASK_ID_ERROR, id);
    EXPECT_EQ(id, taskNameToId("tNamedWorker"));
    ASSERT_EQ(OK, semGive(release));
    ASSERT_TRUE(ended(id));

    struct Case {
        const char* name;
    } missing[] = {{"tNamedWorker"}, {"tNoSuchTask"}, {""}, {nullptr}};
    for (const Case& c : missing) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        // Reset for each case, so that an error code left by the case before cannot satisfy the
        // check.
        errno = 0;
        EXPECT_EQ(TASK_ID_ERROR, taskNameToId(c.name));
        EXPECT_EQ(S_objLib_OBJ_ID_ERROR, errnoGet());
    }
    semDelete(release);
}

TEST(Tasks, AThreadNotSpawnedIsKnownByNameUntilItEnds) {
    TASK_ID id = 0;
    std::string name;
    // The thread has to look itself up while it is alive. A mismatch is passed out by clearing the
    // name, because a fatal assertion inside the lambda would leave only the lambda and not the
    // test.
    std::thread t([&] {
        id = taskIdSelf();
        TASK_DESC d;
        if (taskInfoGet(id, &d) == OK) {
            name = d.td_name;
        }
        if (taskNameToId(name.c_str()) != id) {
            name.clear();
        }
    });
    t.join();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(TASK_ID_ERROR, taskNameToId(name.c_str()));
    TASK_DESC d;
    EXPECT_EQ(ERROR, taskInfoGet(id, &d));
}

TEST(Tasks, InfoGetAnswersTheRecordedStackSize) {
    TASK_DESC d;
    ASSERT_EQ(OK, taskInfoGet(taskIdSelf(), &d));
    EXPECT_EQ(taskIdSelf(), d.td_id);
    EXPECT_GT(d.td_stackSize, 0u); // the thread's real stack until a test sets another

    ASSERT_EQ(OK, vxtest::setStackSize(taskIdSelf(), 8192));
    ASSERT_EQ(OK, taskInfoGet(taskIdSelf(), &d));
    EXPECT_EQ(8192u, d.td_stackSize);
    // This thread was not started through taskSpawn, so there is no entry function to report.
    EXPECT_EQ(nullptr, d.td_entry);

    // Spawned tasks keep what they asked for.
    SEM_ID release = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
    const TASK_ID id = spawn("tStackKept", [release] { semTake(release, vxsupport::kBoundTicks); });
    ASSERT_NE(TASK_ID_ERROR, id);
    // Only a thread that was not spawned accepts a new recorded size. The refused value 1 must
    // leave the 32768 from the spawn in place.
    EXPECT_EQ(ERROR, vxtest::setStackSize(id, 1));
    ASSERT_EQ(OK, taskInfoGet(id, &d));
    EXPECT_EQ(32768u, d.td_stackSize);
    semGive(release);
    ASSERT_TRUE(ended(id));
    semDelete(release);

    errno = 0;
    EXPECT_EQ(ERROR, taskInfoGet(id, &d)); // ended
    EXPECT_EQ(S_objLib_OBJ_ID_ERROR, errnoGet());
    EXPECT_EQ(ERROR, taskInfoGet(0, &d));
    EXPECT_EQ(ERROR, taskInfoGet(taskIdSelf(), nullptr));
    EXPECT_EQ(ERROR, vxtest::setStackSize(0, 1));
}

TEST(Tasks, InfoGetInjectedFailures) {
    // Both armed failures are used by the loop, and the third call shows that they do not outlast
    // their count.
    vxtest::failNext(vxtest::Call::TaskInfoGet, 2, 0x1234);
    TASK_DESC d;
    for (int i = 0; i < 2; ++i) {
        errno = 0;
        EXPECT_EQ(ERROR, taskInfoGet(taskIdSelf(), &d));
        EXPECT_EQ(0x1234, errnoGet());
    }
    EXPECT_EQ(OK, taskInfoGet(taskIdSelf(), &d));
}

TEST(Tasks, TaskLockIsRecursiveAndExcludesOtherHolders) {
    // An unlock without a lock is an error, and the same answer after two locks and two unlocks
    // proves that the depth is back at zero.
    EXPECT_EQ(ERROR, taskUnlock()); // not held
    ASSERT_EQ(OK, taskLock());
    ASSERT_EQ(OK, taskLock());
    EXPECT_EQ(OK, taskUnlock());
    EXPECT_EQ(OK, taskUnlock());
    EXPECT_EQ(ERROR, taskUnlock());

    constexpr int kTasks = 4;
    constexpr int kRounds = 2000;
    long counter = 0; // plain: only the task lock protects it
    TASK_ID ids[kTasks];
    for (TASK_ID& id : ids) {
        id = spawn("tLockCounter", [&counter] {
            for (int i = 0; i < kRounds; ++i) {
                taskLock();
                taskLock();
                const long seen = counter;
                // This inner unlock lowers the depth from 2 to 1 and must not let go of the lock.
                // If it did, two tasks could read the same value, say 10, both store 11, and lose
                // one count from the expected 4 * 2000 = 8000.
                taskUnlock();
                counter = seen + 1;
                taskUnlock();
            }
        });
        ASSERT_NE(TASK_ID_ERROR, id);
    }
    for (TASK_ID id : ids) {
        ASSERT_TRUE(ended(id));
    }
    EXPECT_EQ(long(kTasks) * kRounds, counter);
}

TEST(Tasks, AThreadEndingUnderTheTaskLockReleasesIt) {
    // The entry returns two levels deep, so giving back a single level would leave the lock held.
    // The same is then tried with a thread that taskSpawn did not start.
    const TASK_ID id = spawn("tEndsLocked", [] {
        taskLock();
        taskLock();
    });
    ASSERT_NE(TASK_ID_ERROR, id);
    ASSERT_TRUE(ended(id));
    EXPECT_TRUE(vxsupport::taskLockIsFree());

    std::thread t([] {
        taskLock();
        taskLock();
    });
    t.join();
    EXPECT_TRUE(vxsupport::taskLockIsFree());
}

TEST(Tasks, AThrowingEntryIsReportedAndTheTaskEnds) {
    // A standard exception is reported with its own what() text after the task name, while a
    // thrown int gets a fixed sentence.
    struct Case {
        const char* name;
        bool standard;
        const char* report;
    } cases[] = {
        {"tThrowsStd", true, "tThrowsStd: entry failed\n"},
        {"tThrowsInt", false, "tThrowsInt: the task entry threw an exception of unknown type\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture must exist before the spawn, as the task may throw and report at once. A new
        // one for each case keeps the reports apart.
        vxtest::ConsoleCapture console;
        const bool standard = c.standard;
        const TASK_ID id = spawn(c.name, [standard] {
            taskLock(); // left held: the ended task gives it up
            if (standard) {
                throw std::runtime_error("entry failed");
            }
            throw 7;
        });
        ASSERT_NE(TASK_ID_ERROR, id);
        ASSERT_TRUE(ended(id));
        EXPECT_EQ(ERROR, taskNameToId(c.name));
        EXPECT_TRUE(vxsupport::taskLockIsFree());
        EXPECT_EQ(c.report, console.take());
    }
}

TEST(Tasks, DelayGivesTheTaskLockUpWhileAsleep) {
    EXPECT_EQ(OK, taskDelay(0));
    EXPECT_EQ(OK, taskDelay(1));

    ASSERT_EQ(OK, taskLock());
    ASSERT_EQ(OK, taskLock());
    std::atomic<bool> ran{false};
    const TASK_ID id = spawn("tLockDuringDelay", [&ran] {
        taskLock();
        ran = true;
        taskUnlock();
    });
    ASSERT_NE(TASK_ID_ERROR, id);
    // This thread holds the lock at depth 2, so the worker can get it only while taskDelay sleeps.
    // One tick may be too short for the worker to be scheduled, hence the loop, and its bound
    // keeps a failure from hanging.
    for (int i = 0; i < vxsupport::kBoundTicks && !ran; ++i) {
        taskDelay(1);
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(OK, taskUnlock()); // both levels are held again
    EXPECT_EQ(OK, taskUnlock());
    EXPECT_EQ(ERROR, taskUnlock());
    ASSERT_TRUE(ended(id));
}

TEST(Tasks, ErrnoIsTheThreadsOwn) {
    // errnoSet, errnoGet and the C errno must share one value per thread: it is written through
    // one and read through the other, in both directions.
    EXPECT_EQ(OK, errnoSet(0x003D0004));
    EXPECT_EQ(0x003D0004, errnoGet());
    EXPECT_EQ(0x003D0004, errno);
    errno = 7;
    EXPECT_EQ(7, errnoGet());

    int other = -1;
    std::thread t([&other] {
        errnoSet(99);
        other = errnoGet();
    });
    t.join();
    EXPECT_EQ(99, other);
    EXPECT_EQ(7, errnoGet());
}

TEST(Tasks, RunningTasksCountsSpawnedTasksUntilTheyEnd) {
    // Counts are compared with this starting value and not with zero, so tasks that were already
    // running do not matter as long as their number stays the same.
    const int before = vxtest::runningTasks();
    // Each task has its own semaphore, so they can be ended one at a time and the count followed
    // from before + 2 to before + 1 and back to before.
    SEM_ID releaseA = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
    SEM_ID releaseB = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
    ASSERT_NE(nullptr, releaseA);
    ASSERT_NE(nullptr, releaseB);
    const TASK_ID first = spawn("tCountedA", [releaseA] { semTake(releaseA, vxsupport::kBoundTicks); });
    const TASK_ID second = spawn("tCountedB", [releaseB] { semTake(releaseB, vxsupport::kBoundTicks); });
    ASSERT_NE(TASK_ID_ERROR, first);
    ASSERT_NE(TASK_ID_ERROR, second);
    EXPECT_EQ(before + 2, vxtest::runningTasks());

    // A thread the kernel adopts is no spawned task.
    int seenByAdopted = 0;
    std::thread adopted([&] {
        // The call is what makes the kernel take note of this thread; without it the unchanged
        // count would prove nothing.
        taskIdSelf();
        seenByAdopted = vxtest::runningTasks();
    });
    adopted.join();
    EXPECT_EQ(before + 2, seenByAdopted);

    ASSERT_EQ(OK, semGive(releaseA));
    ASSERT_TRUE(ended(first));
    EXPECT_EQ(before + 1, vxtest::runningTasks());
    ASSERT_EQ(OK, semGive(releaseB));
    ASSERT_TRUE(ended(second));
    EXPECT_EQ(before, vxtest::runningTasks());
    semDelete(releaseA);
    semDelete(releaseB);
}
