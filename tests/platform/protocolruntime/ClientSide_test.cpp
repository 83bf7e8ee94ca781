/*
 * Exercises the client side of the runtime through its COM-style interfaces, with the wendotest
 * helpers playing the remote machine. The fixture registers one remote variable, creates the
 * real-time object over a recording receiver and subscribes to it. Changes arrive through the
 * receiver's callback, so a test first waits for a number of them and then looks at the record.
 * Each point a test obtains must be released by that test, while the fixture releases the
 * real-time object.
 */
#include "WendoDataChangeReceiver.h"
#include "WendoRuntime.h"
#include "wendoRuntimeTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Change {
    std::intptr_t handle;
    std::uint32_t mask;
    VarData value;
    std::uint64_t quality;
};

// Records the runtime's callbacks; owned by the test.
class Receiver final : public wendo::DataChangeReceiver {
public:
    std::uint32_t AddRef() override { return ++count; }
    // Only counts and deletes nothing at zero, because the object is a member of the fixture.
    std::uint32_t Release() override { return --count; }
    std::int32_t OnDataChangeEx2(std::intptr_t handle, std::uint32_t mask, const VarData& value,
                                 std::uint64_t quality, std::uint32_t, const zu::vor::AbsTime&) override {
        // The callback may come on another thread than the test's, so the list and the wake-up
        // share one lock.
        std::lock_guard<std::mutex> hold(lock);
        changes.push_back(Change{handle, mask, value, quality});
        arrived.notify_all();
        return 0;
    }
    // The number is the total since the test began, not the number of new changes. Gives false
    // after ten seconds, so a missing callback fails the test instead of hanging it.
    bool waitFor(std::size_t n) {
        std::unique_lock<std::mutex> hold(lock);
        return arrived.wait_for(hold, std::chrono::seconds(10), [&] { return changes.size() >= n; });
    }
    std::atomic<std::uint32_t> count{1};
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Change> changes;
};

const char16_t k_Url[] = u"\\\\Remote\\P\\T";

class ClientSideTest : public ::testing::Test {
protected:
    void SetUp() override {
        wendotest::reset();
        wendotest::addRemoteVariable(k_Url, VarData(3.0), 0xC0);
        ASSERT_EQ(0, NewWendoRealTime(0, &receiver, &realTime));
        std::memset(&state, 0, sizeof state);
        state.fieldMask = 0x41;
        state.flags = 7;
    }
    void TearDown() override {
        // Null when a test has already released the object itself.
        if (realTime != nullptr) {
            realTime->Release();
        }
        wendotest::reset();
    }
    // The caller owns the returned reference. The subscription's own reference can go at once,
    // since QueryInterface has added one for the point.
    IWendoRealTimePoint3* subscribe(const char16_t* url, std::intptr_t handle) {
        IUnknown* subscription = nullptr;
        EXPECT_EQ(0, realTime->Subscribe(url, handle, &state, &subscription));
        void* point = nullptr;
        EXPECT_EQ(0, subscription->QueryInterface(IID_IWENDOREALTIMEPOINT3, &point));
        subscription->Release();
        return static_cast<IWendoRealTimePoint3*>(point);
    }
    Receiver receiver;
    IWendoRealTime* realTime = nullptr;
    ITEMSTATE state;
};

TEST_F(ClientSideTest, ASubscriptionAnswersAtOnceAndReadsTheRuntimesCopy) {
    IWendoRealTimePoint3* point = subscribe(k_Url, 0x1234);
    ASSERT_TRUE(receiver.waitFor(1));
    EXPECT_EQ(0x1234, receiver.changes[0].handle);
    EXPECT_EQ(7u, receiver.changes[0].mask);
    EXPECT_EQ(3.0, receiver.changes[0].value.getDoubleValue());

    wendotest::pushRemoteChange(k_Url, 5, VarData(4.0), 0, 0, zu::vor::AbsTime(10));
    ASSERT_TRUE(receiver.waitFor(2));
    std::uint32_t mask = 0;
    VarData value;
    // Starts at a value other than the expected one, so the check below proves that Read filled it
    // in.
    std::uint64_t quality = 1;
    std::uint32_t status = 1;
    zu::vor::AbsTime time = zu::vor::AbsTime::min;
    ASSERT_EQ(0, point->Read(&mask, &value, &quality, &status, &time));
    EXPECT_EQ(7u, mask);
    EXPECT_EQ(4.0, value.getDoubleValue());
    // Still the quality given in SetUp, as the mask is still 7 although the push carried 5.
    EXPECT_EQ(0xC0u, quality);
    EXPECT_TRUE(time == zu::vor::AbsTime(10));

    const VarData written(8.0);
    EXPECT_EQ(0, point->Write(&written));
    ASSERT_EQ(1u, wendotest::remoteWrites(k_Url).size());
    EXPECT_EQ(8.0, wendotest::remoteWrites(k_Url)[0].getDoubleValue());

    ITEMSTATE read;
    std::memset(&read, 0, sizeof read);
    read.fieldMask = 1;
    ASSERT_EQ(0, point->GetState(&read));
    EXPECT_EQ(7, read.flags);
    // Adds one bit to the 7 set at subscription, so the remote side must end with 7 | 8 = 15.
    read.flags |= 8;
    ASSERT_EQ(0, point->SetState(&read));
    EXPECT_EQ(15, wendotest::remoteStateFlags(k_Url));
    point->Release();
}

TEST_F(ClientSideTest, NoChangeReachesAReleasedSubscription) {
    IWendoRealTimePoint3* point = subscribe(k_Url, 1);
    ASSERT_TRUE(receiver.waitFor(1));
    point->Release();
    wendotest::pushRemoteChange(k_Url, 1, VarData(5.0), 0, 0, zu::vor::AbsTime::min);
    IWendoRealTimePoint3* other = subscribe(k_Url, 2);
    ASSERT_TRUE(receiver.waitFor(2)); // the second subscription's first change comes after
    std::lock_guard<std::mutex> hold(receiver.lock);
    for (const Change& c : receiver.changes) {
        // Handle 2 may well report 5.0, and handle 1 its first value 3.0; only the pair of handle
        // 1 and 5.0 would be a late change.
        EXPECT_FALSE(c.handle == 1 && c.value.getDoubleValue() == 5.0);
    }
    other->Release();
}

TEST_F(ClientSideTest, AnUnreachableMachineGivesItsQuality) {
    IWendoRealTimePoint3* point = subscribe(u"\\\\Nowhere\\P\\T", 3);
    ASSERT_TRUE(receiver.waitFor(1));
    EXPECT_EQ(2u, receiver.changes[0].mask);
    EXPECT_EQ(wendo::k_QualityHostUnreachable, receiver.changes[0].quality);
    point->Release();
}

TEST_F(ClientSideTest, TheObjectHoldsItsReceiverUntilItGoes) {
    // One reference is the test's own, the other was taken by NewWendoRealTime.
    EXPECT_EQ(2u, receiver.count.load());
    realTime->Release();
    // Keeps TearDown from releasing the same object twice.
    realTime = nullptr;
    EXPECT_EQ(1u, receiver.count.load());
    wendotest::failNext("NewWendoRealTime", wendo::k_Fail);
    IWendoRealTime* none = nullptr;
    EXPECT_EQ(wendo::k_Fail, NewWendoRealTime(0, &receiver, &none));
    EXPECT_EQ(nullptr, none);
}

} // namespace
