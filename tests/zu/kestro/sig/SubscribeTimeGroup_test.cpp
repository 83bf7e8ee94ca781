#include "zu/kestro/sig/SubscribeTimeGroup.h"

#include "support/FixedPointWords.h"
#include "support/PinnedWallClock.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/LoggingGroup.h"
#include "support/wiring/RecordingSubscriber.h"

#include "zuTimeServiceTest.h"

#include "zu/kestro/TimeGroup.h"
#include "zu/vor/AbsTime.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::LoggingGroup;
using testsupport::PinWallClock;
using testsupport::RecordingSubscriber;
using testsupport::WordsOf;
using zu::vor::AbsTime;

namespace {

class SubscriberLifecycle : public ::testing::Test {
protected:
    void SetUp() override { clock = PinWallClock(1700000000); }
    void TearDown() override { zuTimeServiceTest::reset(); }

    AbsTime clock;
    CallLog log;
};

const AbsTime kBatch(0x00000001, 0x23456789u, 0x80000000u, 0u);

} // namespace

// A fresh subscriber follows nothing, has seen nothing and stamps with the clock; a begin makes it
// seen, and only while it follows a group does the batch time win over the clock.
TEST_F(SubscriberLifecycle, StartsInNoGroupAndStampsWithTheClock) {
    SubscribeTimeGroup s;
    EXPECT_EQ(nullptr, s.group);
    EXPECT_FALSE(s.seen);
    EXPECT_EQ(WordsOf(AbsTime::min), WordsOf(s.time));
    EXPECT_EQ(WordsOf(clock), WordsOf(s.stamp()));

    s.begin(kBatch);
    s.end();
    EXPECT_TRUE(s.seen);
    EXPECT_EQ(WordsOf(kBatch), WordsOf(s.time));
    EXPECT_EQ(WordsOf(clock), WordsOf(s.stamp())); // seen, but in no group
}

// The group goes while followed: the subscriber's unsubscribe is ignored, so a subscriber listed
// after it is still told; the subscriber is then in no group, keeps its time, stamps with the
// clock, and its own destruction calls nobody.
TEST_F(SubscriberLifecycle, AGroupDestroyedWhileFollowed) {
    auto s = std::make_unique<SubscribeTimeGroup>();
    RecordingSubscriber after("after", log);
    auto group = std::make_unique<LoggingGroup>("group", log);
    s->switchGroup(group.get());
    group->subscribe(&after);
    group->begin(kBatch);
    group->end();
    EXPECT_EQ(WordsOf(kBatch), WordsOf(s->stamp()));
    log.clear();

    group.reset();
    EXPECT_EQ((std::vector<std::string>{"group.unsubscribe", "after.freeingGroup"}), log.names());
    EXPECT_EQ(s.get(), log.calls[0].argument);
    EXPECT_EQ(nullptr, s->group);
    EXPECT_TRUE(s->seen);
    EXPECT_EQ(WordsOf(kBatch), WordsOf(s->time));
    EXPECT_EQ(WordsOf(clock), WordsOf(s->stamp()));

    log.clear();
    s.reset();
    EXPECT_TRUE(log.calls.empty());
}

// Switching to the group already followed leaves it and joins again: one entry, now the last,
// so a subscriber that joined in between is told begin first. One drop then leaves the group's
// list without an entry: a later batch does not reach the subscriber.
TEST_F(SubscriberLifecycle, SwitchingTwiceToOneGroupLeavesOneEntryAtTheEnd) {
    SubscribeTimeGroup s;
    RecordingSubscriber other("other", log);
    LoggingGroup group("group", log);
    s.switchGroup(&group);
    group.subscribe(&other);
    s.switchGroup(&group);
    EXPECT_EQ((std::vector<std::string>{"group.subscribe", "group.subscribe", "group.unsubscribe",
                                        "group.subscribe"}),
              log.names());
    EXPECT_EQ(&group, s.group);

    bool seenAtOthersBegin = true;
    other.onBegin = [&] { seenAtOthersBegin = s.seen; };
    group.begin(kBatch);
    EXPECT_FALSE(seenAtOthersBegin);
    EXPECT_TRUE(s.seen);
    group.end();

    s.dropGroup();
    EXPECT_EQ(nullptr, s.group);
    group.begin(AbsTime(5));
    EXPECT_EQ(WordsOf(kBatch), WordsOf(s.time));
    group.unsubscribe(&other);
}

// A group that cannot take the subscriber: the exception reaches the caller after the old group
// was left, no group is recorded, and neither the failed group's destruction nor the
// subscriber's own reaches it again.
TEST_F(SubscriberLifecycle, AFailedSubscribeRecordsNoGroup) {
    auto s = std::make_unique<SubscribeTimeGroup>();
    LoggingGroup old("old", log);
    auto failing = std::make_unique<LoggingGroup>("failing", log);
    failing->failSubscribe = true;
    s->switchGroup(&old);
    log.clear();

    EXPECT_THROW(s->switchGroup(failing.get()), std::bad_alloc);
    EXPECT_EQ((std::vector<std::string>{"old.unsubscribe", "failing.subscribe"}), log.names());
    EXPECT_EQ(nullptr, s->group);

    log.clear();
    old.begin(kBatch);
    failing->begin(kBatch);
    EXPECT_FALSE(s->seen);
    failing.reset();
    s.reset();
    EXPECT_TRUE(log.calls.empty());
}

namespace {

// Counts the begins that reach the subscriber.
class CountingSubscriber : public SubscribeTimeGroup {
public:
    void begin(const AbsTime& batchTime) override {
        ++begins;
        SubscribeTimeGroup::begin(batchTime);
    }
    int begins = 0;
};

} // namespace

// Joining a group with a batch open takes the batch's time before switchGroup returns; joining
// the same group again inside the batch is told begin again.
TEST_F(SubscriberLifecycle, JoiningInsideABatchTakesItsTime) {
    TimeGroup group;
    group.begin(kBatch);
    CountingSubscriber s;
    s.switchGroup(&group);
    EXPECT_EQ(1, s.begins);
    EXPECT_TRUE(s.seen);
    EXPECT_EQ(WordsOf(kBatch), WordsOf(s.stamp()));
    s.switchGroup(&group);
    EXPECT_EQ(2, s.begins);
    EXPECT_EQ(WordsOf(kBatch), WordsOf(s.stamp()));
}
