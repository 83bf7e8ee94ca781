/*
 * Starts threads on the VxWorks task layer and checks how they are spawned, named, joined and
 * reported when they fail. A test gives TestThread a body, calls start and then joins from a
 * separate task with a time limit, so that a join which hangs fails the test rather than blocking
 * it. Gates hold a body back until the test has seen the state it needs. Spawn records and the
 * thread's done semaphore show what happened inside.
 */
#include "zu/vor/osdep/Thread.h"

#include "platform/vxworks/VxTestSupport.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/DebugOutputTest.h"
#include "zu/vor/osdep/OSException.h"

#include "semLib.h"
#include "taskLib.h"
#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace zu {
namespace vor {
namespace osdep {
// Gives the tests the private done semaphore, on which joiners block. It is null once a join has
// finished or a start has failed.
struct ThreadTestAccess {
    static SEM_ID done(const Thread& thread) { return thread.m_done; }
};
} // namespace osdep
} // namespace vor
} // namespace zu

using vxsupport::kBoundTicks;
using zu::vor::osdep::GetCurrentThreadID;
using zu::vor::osdep::PosixError;
using zu::vor::osdep::Thread;
using zu::vor::osdep::ThreadID;
using zu::vor::osdep::ThreadTestAccess;

namespace {

// A thread running a test's body; it joins on destruction like the system's own threads.
class TestThread : public Thread {
public:
    explicit TestThread(std::function<int(TestThread&)> body) : m_body(std::move(body)) {}
    // The join has to happen in this class: once this destructor is over, m_body is gone and proc
    // no longer reaches the override, while the task might still be running the body.
    ~TestThread() override { join(); }
    int proc() override { return m_body(*this); }

private:
    std::function<int(TestThread&)> m_body;
};

// A binary semaphore that a body waits on, never longer than the bound.
class Gate {
public:
    // Created empty, so wait blocks until open. An open that comes first is remembered, and one
    // open lets one waiter through.
    Gate() : m_sem(semBCreate(SEM_Q_PRIORITY, SEM_EMPTY)) {}
    ~Gate() { semDelete(m_sem); }
    // False means the time ran out. A body therefore ends by itself even if a failed assertion
    // skips the open.
    bool wait() { return semTake(m_sem, kBoundTicks) == OK; }
    void open() { semGive(m_sem); }

private:
    SEM_ID m_sem;
};

// Joins on a task of its own; true when the join returned within the bound. On false the thread
// object is left alive, since the joiner still uses it.
bool JoinWithinBound(std::unique_ptr<TestThread>& thread) {
    // The task captures the plain pointer, so it stays valid for the joiner when the unique_ptr
    // gives up ownership below.
    Thread* t = thread.get();
    const TASK_ID joiner = vxsupport::spawn("tTestJoiner", [t] { t->join(); });
    if (joiner != TASK_ID_ERROR && vxsupport::ended(joiner)) {
        return true;
    }
    // The object is leaked on purpose. Deleting it would run the join in ~TestThread, and this
    // task could then hang as well.
    thread.release();
    return false;
}

std::size_t OwnStackSize() {
    TASK_DESC self{};
    taskInfoGet(taskIdSelf(), &self);
    return self.td_stackSize;
}

} // namespace

// The stack size is the requested one, or the caller's own for a request of 0, but at least 32768.
// So 1000 becomes 32768, a caller with 8192 also gives 32768, and a caller with 100000 passes its
// 100000 on.
TEST(Thread, SpawnsWithItsNamePriorityOptionsStackAndEntry) {
    struct Case {
        const char* name;
        std::uint32_t requested;
        std::size_t callerStack; // the stack taskInfoGet answers for the caller, used for 0
        std::size_t expected;
    } cases[] = {
        {"Kestro Message Processing Thread", 65536, 0, 65536},
        {"Kestro Timer PeriodicPoster", 32768, 0, 32768},
        {"tStack40000", 40000, 0, 40000},
        {"tStack1000", 1000, 0, 32768},
        {"tCallerStack8K", 0, 8192, 32768},
        {"tCallerStack100000", 0, 100000, 100000},
    };
    // The caller's size is changed for some cases, so the real value is remembered first.
    const std::size_t ownStack = OwnStackSize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.callerStack != 0) {
            ASSERT_EQ(OK, vxtest::setStackSize(taskIdSelf(), c.callerStack));
        }
        // Written by the new thread and read here only after the join, so the two do not race.
        TASK_ID seenId = 0;
        TASK_ID seenSelf = 0;
        auto thread = std::make_unique<TestThread>([&](TestThread& self) {
            seenId = self.getTaskId();
            seenSelf = taskIdSelf();
            return 7;
        });
        EXPECT_EQ(0, thread->getTaskId());
        thread->start(c.name, c.requested);
        // Start has read the caller's size by now, so the real value can be put back before
        // anything can leave the loop.
        vxtest::setStackSize(taskIdSelf(), ownStack);
        ASSERT_TRUE(JoinWithinBound(thread));

        // The body ran after start had stored the id.
        EXPECT_NE(0, thread->getTaskId());
        EXPECT_EQ(thread->getTaskId(), seenId);
        EXPECT_EQ(thread->getTaskId(), seenSelf);

        vxtest::SpawnRecord rec;
        ASSERT_TRUE(vxtest::spawnRecord(thread->getTaskId(), rec));
        EXPECT_EQ(c.name, rec.name);
        EXPECT_EQ(100, rec.priority);
        EXPECT_EQ(VX_FP_TASK, rec.options);
        EXPECT_EQ(c.expected, rec.stackSize);
        EXPECT_EQ(reinterpret_cast<FUNCPTR>(&zu::vor::osdep::thread_func), rec.entry);
        // The cast matters: the argument word must hold the address of the Thread base, not just
        // that of the derived object.
        EXPECT_EQ(reinterpret_cast<_Vx_usr_arg_t>(static_cast<Thread*>(thread.get())), rec.args[0]);
        EXPECT_NE(0, rec.args[1]); // the start semaphore
        for (int i = 2; i < 10; ++i) {
            EXPECT_EQ(0, rec.args[i]) << "word " << i;
        }
    }
}

TEST(Thread, StackFillingIsLeftOutWhenProfilingIsDisabled) {
    // Set only around start, where the spawn options are chosen, so that other tests see the
    // default again.
    zu_vor_osdep_Thread_DisableStackProfiling = 1;
    auto thread = std::make_unique<TestThread>([](TestThread&) { return 0; });
    thread->start("tNoStackFill", 32768);
    zu_vor_osdep_Thread_DisableStackProfiling = 0;
    ASSERT_TRUE(JoinWithinBound(thread));
    vxtest::SpawnRecord rec;
    ASSERT_TRUE(vxtest::spawnRecord(thread->getTaskId(), rec));
    EXPECT_EQ(VX_FP_TASK | VX_NO_STACK_FILL, rec.options);
}

// The only test of this executable that starts unnamed threads: on its first run the module's
// counter is still at 0.
TEST(Thread, UnnamedThreadsTakeTheNextFreeCounterName) {
    // Survives a repeated run in the same process, where the counter has already moved on and the
    // check for 0 would fail.
    static int runs = 0;
    auto nameOf = [](const Thread& t) {
        vxtest::SpawnRecord rec;
        return vxtest::spawnRecord(t.getTaskId(), rec) ? rec.name : std::string("(none)");
    };
    auto unnamed = [&](std::unique_ptr<TestThread>& t, std::function<int(TestThread&)> body) {
        t = std::make_unique<TestThread>(std::move(body));
        // A null name asks for a counter name, and size 0 for the caller's stack.
        t->start(nullptr, 0);
        return nameOf(*t);
    };
    auto counterName = [](int n) { return "tZuVor" + std::to_string(n); };

    std::unique_ptr<TestThread> probe;
    const std::string probeName = unnamed(probe, [](TestThread&) { return 0; });
    ASSERT_TRUE(JoinWithinBound(probe));
    ASSERT_EQ(0u, probeName.rfind("tZuVor", 0)) << probeName;
    // Skips the 6 characters of "tZuVor"; the number behind them is the base for the names
    // expected below.
    const int n = std::stoi(probeName.substr(6));
    if (runs++ == 0) {
        EXPECT_EQ(0, n);
    }

    // A task bearing the next name makes the counter skip it.
    Gate blockerGate;
    // With n = 0 the blocker is tZuVor1, first becomes tZuVor2, second tZuVor3 and third tZuVor4.
    const std::string taken = counterName(n + 1);
    const TASK_ID blocker = vxsupport::spawn(taken.c_str(), [&] { blockerGate.wait(); });
    ASSERT_NE(TASK_ID_ERROR, blocker);
    // Declared before the threads and so destroyed after them: their destructors join while the
    // semaphore still exists.
    Gate gate;
    std::unique_ptr<TestThread> first, second, third;
    EXPECT_EQ(counterName(n + 2), unnamed(first, [&](TestThread&) { return gate.wait() ? 0 : 1; }));
    EXPECT_EQ(counterName(n + 3), unnamed(second, [](TestThread&) { return 0; }));
    ASSERT_TRUE(JoinWithinBound(second));

    // Freed names are not used again: the counter runs on.
    blockerGate.open();
    ASSERT_TRUE(vxsupport::ended(blocker));
    EXPECT_EQ(counterName(n + 4), unnamed(third, [](TestThread&) { return 0; }));
    ASSERT_TRUE(JoinWithinBound(third));

    gate.open();
    ASSERT_TRUE(JoinWithinBound(first));
}

TEST(Thread, EveryBlockedJoinerReturnsWhenTheBodyEnds) {
    Gate gate;
    std::atomic<bool> bodyDone{false};
    auto thread = std::make_unique<TestThread>([&](TestThread&) {
        const bool opened = gate.wait();
        bodyDone = true;
        return opened ? 0 : 1;
    });
    thread->start("tJoinedByTwo", 32768);
    // Fetched while the gate holds the body and before a joiner runs, since a finished join sets
    // the member to null.
    const SEM_ID done = ThreadTestAccess::done(*thread);
    ASSERT_NE(nullptr, done);

    std::atomic<int> returned{0};
    std::atomic<bool> returnedEarly{false};
    Thread* t = thread.get();
    auto joinBody = [&, t] {
        t->join();
        // A join that came back before the body was done is recorded here, because the test itself
        // could not see it in time.
        if (!bodyDone) {
            returnedEarly = true;
        }
        ++returned;
    };
    const TASK_ID joinerA = vxsupport::spawn("tJoinerA", joinBody);
    const TASK_ID joinerB = vxsupport::spawn("tJoinerB", joinBody);
    ASSERT_NE(TASK_ID_ERROR, joinerA);
    ASSERT_NE(TASK_ID_ERROR, joinerB);
    // Both are blocked on the done semaphore before the body may end.
    ASSERT_TRUE(vxsupport::waitersReach(done, 2));
    EXPECT_EQ(0, returned.load());

    // The body ends once, yet both waiters must be released, so a single give that wakes one task
    // would not be enough.
    gate.open();
    const bool bothEnded = vxsupport::ended(joinerA) && vxsupport::ended(joinerB);
    if (!bothEnded) {
        // Without this the destructor would join too, and delete the object under the remaining
        // joiner.
        thread.release(); // a joiner still uses it
        FAIL() << "a joiner did not return";
    }
    EXPECT_EQ(2, returned.load());
    EXPECT_FALSE(returnedEarly.load());
    EXPECT_EQ(nullptr, ThreadTestAccess::done(*thread));

    // A later join returns at once.
    EXPECT_TRUE(JoinWithinBound(thread));
}

TEST(Thread, JoinAfterTheBodyHasEndedReturns) {
    auto thread = std::make_unique<TestThread>([](TestThread&) { return 0; });
    thread->start("tEndsAtOnce", 32768);
    // The task is gone before the join begins, so the end of the body has to be remembered for a
    // joiner that comes late.
    ASSERT_TRUE(vxtest::waitTaskEnd(thread->getTaskId(), vxsupport::kBoundMs));
    EXPECT_TRUE(JoinWithinBound(thread));
    EXPECT_EQ(nullptr, ThreadTestAccess::done(*thread));
}

TEST(Thread, NeverStartedThreadJoinsAtOnce) {
    auto thread = std::make_unique<TestThread>([](TestThread&) { return 0; });
    EXPECT_TRUE(JoinWithinBound(thread));
}

// Skip is the number of calls that succeed before the failing one. With 1 the done semaphore is
// created and the start semaphore fails. The caller's stack is asked for only with size 0, hence
// the 0 in that case. Each failure is told apart by the source line stored in the exception.
TEST(Thread, FailedStartThrowsTheCallsErrnoAndLeavesNothingToJoin) {
    struct Case {
        const char* name;
        vxtest::Call call;
        std::uint32_t stackSize;
        int errnoValue;
        std::uint32_t line;
        int skip;
    } cases[] = {
        {"tFailDoneSemaphore", vxtest::Call::SemBCreate, 32768, ENOMEM, 512, 0},
        {"tFailStartSemaphore", vxtest::Call::SemBCreate, 32768, ENOMEM, 517, 1},
        {"tFailCallerStack", vxtest::Call::TaskInfoGet, 0, ESRCH, 524, 0},
        {"tFailSpawn", vxtest::Call::TaskSpawn, 32768, EAGAIN, 569, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        auto thread = std::make_unique<TestThread>([&](TestThread&) {
            ran = true;
            return 0;
        });
        vxtest::failNext(c.call, 1, c.errnoValue, c.skip);
        try {
            thread->start(c.name, c.stackSize);
            ADD_FAILURE() << "start did not throw";
        } catch (const PosixError& e) {
            EXPECT_STREQ("zu/vor/osdep/Thread", e.file);
            EXPECT_EQ(c.line, e.line);
            EXPECT_EQ(c.errnoValue, e.whatcode()); // not changed by the clean-up
            EXPECT_STREQ(std::strerror(c.errnoValue), e.what());
            EXPECT_EQ(42, e.getErrorCode());
        }
        // A failure that start did not use up must not hit the joiner task started below.
        vxtest::clearFailures();
        // The done semaphore is cleaned up after a failed start, so a later join has nothing to
        // wait for.
        EXPECT_EQ(nullptr, ThreadTestAccess::done(*thread));
        vxtest::SpawnRecord rec;
        EXPECT_FALSE(vxtest::spawnRecordByName(c.name, rec));
        ASSERT_TRUE(JoinWithinBound(thread));
        EXPECT_FALSE(ran);
    }
}

TEST(Thread, AnExceptionLeavingTheBodyIsReportedAndReleasesTheJoiners) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* report; // expected in the output (standard error and console)
        bool located;       // the report names this file and the catching line
    } cases[] = {
        {"tThrowsStd", [] { throw std::runtime_error("body failed"); },
         "Unexpected std::exception caught \n        Description: body failed\n", true},
        {"tThrowsFamily",
         [] { throw zu::vor::exception::InvalidOperation2("no way", "zu/vor/Somewhere", 77u); },
         "Thrown From File: zu/vor/Somewhere\n        Thrown From Line:77\n", true},
        {"tThrowsForeign", [] { throw 42; },
         "DebugString: Unexpected exception of unknown type caught in a thread procedure\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zu::vor::osdep::ScopedConsoleLevels shown(zu::vor::osdep::ShowEventsForTest(), true);
        vxtest::ConsoleCapture console;
        // The report may go to standard error or to the console, so both are captured and searched
        // together.
        testing::internal::CaptureStderr();
        Gate gate;
        auto thread = std::make_unique<TestThread>([&](TestThread&) {
            // Holds the body until a joiner is blocked, so the exception is raised while somebody
            // is waiting.
            gate.wait();
            c.raise();
            return 0;
        });
        thread->start(c.name, 32768);
        const SEM_ID done = ThreadTestAccess::done(*thread);
        Thread* t = thread.get();
        const TASK_ID joiner = vxsupport::spawn("tJoinsThrower", [t] { t->join(); });
        ASSERT_NE(TASK_ID_ERROR, joiner);
        ASSERT_TRUE(vxsupport::waitersReach(done, 1));
        gate.open();
        const bool joined = vxsupport::ended(joiner);
        // Read once the joiner has ended, so the report must be written before joiners are
        // released. It is also taken before a possible failure below, so that the capture is
        // closed in either case.
        const std::string output = testing::internal::GetCapturedStderr() + console.take();
        if (!joined) {
            thread.release();
            FAIL() << "the joiner was not released";
        }
        EXPECT_NE(std::string::npos, output.find(c.report)) << output;
        if (c.located) {
            EXPECT_NE(std::string::npos, output.find("zu/vor/osdep/Thread(")) << output;
        }
    }
}

// A default ThreadID holds 0 and matches no running task. One made by GetCurrentThreadID matches
// only in the task that made it.
TEST(ThreadID, RecognisesTheThreadThatMadeIt) {
    EXPECT_FALSE(ThreadID().isCurrentThread());
    EXPECT_EQ(0, ThreadID().getId());

    const ThreadID mine = GetCurrentThreadID();
    EXPECT_EQ(taskIdSelf(), mine.getId());
    EXPECT_TRUE(mine.isCurrentThread());

    // Both flags start with the opposite of the expected value, so a probe that did not run cannot
    // pass.
    bool mineThere = true;
    bool ownThere = false;
    const TASK_ID other = vxsupport::spawn("tThreadIdProbe", [&] {
        mineThere = mine.isCurrentThread();
        ownThere = GetCurrentThreadID().isCurrentThread();
    });
    ASSERT_NE(TASK_ID_ERROR, other);
    ASSERT_TRUE(vxsupport::ended(other));
    EXPECT_FALSE(mineThere);
    EXPECT_TRUE(ownThere);
}
