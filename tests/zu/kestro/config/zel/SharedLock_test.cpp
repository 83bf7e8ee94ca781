// The shared lock: granted at once, after refusals with one wait each, or never within the
// time-out; and a release that never fails.
#include "zu/kestro/config/zel/SharedLock.h"

#include "ConfigurationFixture.h"
#include "zu/kestro/config/zel/ZELException.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/osdep/IntervalTimerTest.h"

#include <cstdint>

namespace zel = zu::kestro::config::zel;

namespace {

// The counting routine is handed over as a bare function address, so its totals live at namespace
// scope, and SetUp clears them before each test.
std::uint32_t g_sleeps = 0;
std::uint32_t g_slept = 0;

void CountedSleep(std::uint32_t milliseconds) {
    ++g_sleeps;
    g_slept += milliseconds;
}

class SharedLock : public zelstore::ConfigurationFixture {
protected:
    void SetUp() override {
        ConfigurationFixture::SetUp();
        g_sleeps = 0;
        g_slept = 0;
        // With the sleep replaced by a routine that only adds to the totals, a time-out of 10000
        // milliseconds is played through without any real waiting.
        zu::vor::osdep::SetSleepRoutineForTests(&CountedSleep);
    }
    void TearDown() override {
        // Undoes SetUp in reverse order: the sleep routine first, then the base fixture.
        zu::vor::osdep::SetSleepRoutineForTests(nullptr);
        ConfigurationFixture::TearDown();
    }
    // Whether another client may transact now (it gives the lock back when it got it).
    bool otherCanTransact() {
        // Asks as a second client, because the client behind config() may be the one holding the
        // lock. The checks are EXPECT and not ASSERT because a fatal assertion needs a function
        // that returns void.
        IzelStorage* other = c.newClient(nullptr);
        void* raw = nullptr;
        EXPECT_EQ(0, other->QueryInterface(IID_IzelSynchronizedConfiguration, &raw));
        IzelSynchronizedConfiguration* sync = static_cast<IzelSynchronizedConfiguration*>(raw);
        bool granted = false;
        EXPECT_EQ(0, sync->CanClientTransact(&granted));
        // A granted lock must go back at once, or this probe would itself be the holder that the
        // next question meets.
        if (granted)
            sync->ClientTransactionComplete();
        sync->Release();
        other->Release();
        return granted;
    }
};

TEST_F(SharedLock, WaitsTenMillisecondsAfterEachRefusalUntilTheTimeOut) {
    // Each refusal costs one 10 ms sleep and the time-out is judged by the sum. With 25 ms the
    // sleeps add up to 10, 20 and 30, so the third one ends the wait with two refusals unused.
    // With 10000 ms, 999 refusals still leave room for a granted question, while the 1000th sleep
    // reaches the limit.
    struct Case {
        std::int32_t timeout;
        std::uint32_t refusals;
        std::uint32_t sleeps;
        bool timesOut;
    } cases[] = {
        {10000, 0, 0, false},     {10000, 1, 1, false},      {10000, 7, 7, false},
        {10000, 999, 999, false}, {10000, 1000, 1000, true}, {25, 5, 3, true},
    };
    for (const Case& k : cases) {
        g_sleeps = 0;
        g_slept = 0;
        c.refuseLock(k.refusals);
        try {
            // The lock lives only inside the try block. otherCanTransact is first asked while it
            // is held, and again after the block, when the destructor has run.
            zel::SharedLock lock(config(), k.timeout);
            EXPECT_FALSE(k.timesOut) << k.refusals;
            EXPECT_FALSE(otherCanTransact()) << "the lock is not held";
        } catch (const zu::vor::exception::Timeout& e) {
            EXPECT_TRUE(k.timesOut) << k.refusals;
            EXPECT_STREQ("Operation timed out", e.what());
            EXPECT_EQ(static_cast<std::int32_t>(0x8ABC7003u), e.getErrorCode());
            EXPECT_STREQ("zu/kestro/config/zel/SharedLock", e.file);
            EXPECT_EQ(zel::SharedLock::k_TimeoutLine, e.line);
        }
        EXPECT_EQ(k.sleeps, g_sleeps) << k.refusals;
        EXPECT_EQ(10 * k.sleeps, g_slept) << k.refusals;
        if (k.refusals == 1000) {
            // No refusal is left, so exactly 1000 questions were asked: the next lock is
            // granted at once.
            g_sleeps = 0;
            { zel::SharedLock again(config(), 10000); }
            EXPECT_EQ(0u, g_sleeps) << "fewer than 1000 questions were asked";
        }
        // Drops the refusals that a timed-out case left over, two in the 25 ms case. Otherwise the
        // question below could be refused for that reason and not because the lock is still held.
        c.refuseLock(0);
        EXPECT_TRUE(otherCanTransact()) << k.refusals << ": the lock was not given back";
    }
}

TEST_F(SharedLock, ALockHeldByAnotherClientIsNeverGranted) {
    IzelStorage* other = c.newClient(nullptr);
    void* raw = nullptr;
    ASSERT_EQ(0, other->QueryInterface(IID_IzelSynchronizedConfiguration, &raw));
    IzelSynchronizedConfiguration* sync = static_cast<IzelSynchronizedConfiguration*>(raw);
    bool granted = false;
    ASSERT_EQ(0, sync->CanClientTransact(&granted));
    ASSERT_TRUE(granted);
    // The other client keeps the lock throughout, so the full 10000 ms are used up in 1000 sleeps
    // of 10 ms.
    EXPECT_THROW(zel::SharedLock(config(), 10000), zu::vor::exception::Timeout);
    EXPECT_EQ(1000u, g_sleeps);
    sync->ClientTransactionComplete();
    sync->Release();
    other->Release();
}

TEST_F(SharedLock, AFailedQuestionIsReportedAndAFailedReleaseIsDropped) {
    // The last argument lets two calls through, and those two are answered by the refusals set
    // next. The third question is the one that fails, which is why exactly two sleeps are
    // expected.
    c.failCall("IzelSynchronizedConfiguration::CanClientTransact", 1, static_cast<std::int32_t>(0x80004005u),
               2);
    c.refuseLock(2);
    try {
        zel::SharedLock lock(config(), 10000);
        ADD_FAILURE() << "the failed question was not reported";
    } catch (const zel::ZELException& e) {
        EXPECT_STREQ("A CzelException was encountered (0x80004005)", e.what());
        EXPECT_STREQ("zu/kestro/config/zel/SharedLock", e.file);
        EXPECT_EQ(zel::SharedLock::k_QuestionLine, e.line);
    }
    EXPECT_EQ(2u, g_sleeps);

    // With nothing to skip, the next release fails. The lock's scope closes inside the macro, so
    // the destructor that makes this call is covered by the check.
    c.failCall("IzelSynchronizedConfiguration::ClientTransactionComplete", 1,
               static_cast<std::int32_t>(0x80004005u), 0);
    EXPECT_NO_THROW({ zel::SharedLock lock(config(), 10000); });
}

} // namespace
