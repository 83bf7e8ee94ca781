#include "zu/kestro/TimeGroup.h"

#include "support/wiring/CallLog.h"
#include "support/wiring/RecordingSubscriber.h"

#include "zu/vor/AbsTime.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using testsupport::CallLog;
using testsupport::RecordingSubscriber;
using zu::kestro::ITimeGroup;
using zu::kestro::TimeGroup;
using zu::vor::AbsTime;

using Names = std::vector<std::string>;

TEST(TimeGroup, LatestTimeIsMinUntilTheFirstBatchAndOutlivesIt) {
    TimeGroup group;
    EXPECT_TRUE(AbsTime::min == group.latestTime());
    group.begin(AbsTime(40));
    EXPECT_TRUE(AbsTime(40) == group.latestTime());
    group.end();
    EXPECT_TRUE(AbsTime(40) == group.latestTime());
    // A second begin in one batch replaces the time; batches are not counted.
    group.begin(AbsTime(41));
    group.begin(AbsTime(42));
    group.end();
    EXPECT_TRUE(AbsTime(42) == group.latestTime());
}

// Each subscriber is told in subscription order and given the owner's own time object.
TEST(TimeGroup, ABatchReachesEverySubscriberInOrder) {
    CallLog log;
    RecordingSubscriber a("a", log);
    RecordingSubscriber b("b", log);
    TimeGroup group;
    group.subscribe(&a);
    group.subscribe(&b);
    EXPECT_TRUE(log.calls.empty());

    const AbsTime t(7);
    group.begin(t);
    group.end();
    EXPECT_EQ((Names{"a.begin", "b.begin", "a.end", "b.end"}), log.names());
    EXPECT_EQ(&t, log.calls[0].time);
    EXPECT_EQ(&t, log.calls[1].time);

    // end without a batch still tells everybody.
    log.clear();
    group.end();
    EXPECT_EQ((Names{"a.end", "b.end"}), log.names());
}

TEST(TimeGroup, ASubscriberArrivingInABatchLearnsItsTimeAtOnce) {
    CallLog log;
    RecordingSubscriber early("early", log);
    RecordingSubscriber late("late", log);
    RecordingSubscriber after("after", log);
    TimeGroup group;
    group.subscribe(&early);
    group.begin(AbsTime(3));
    group.subscribe(&late);
    ASSERT_EQ((Names{"early.begin", "late.begin"}), log.names());
    EXPECT_TRUE(AbsTime(3) == log.calls[1].at);
    group.end();
    EXPECT_EQ((Names{"early.begin", "late.begin", "early.end", "late.end"}), log.names());

    // After the batch, a subscription is silent again.
    log.clear();
    group.subscribe(&after);
    EXPECT_TRUE(log.calls.empty());
}

// One entry per subscribe call; unsubscribe removes the first equal entry and keeps the order
// of the others; a stranger changes nothing.
TEST(TimeGroup, SubscriptionsAreCountedEntries) {
    struct Case {
        const char* name;
        std::vector<const char*> subscribe;
        std::vector<const char*> unsubscribe;
        Names told; // who hears one end()
    };
    const Case cases[] = {
        {"twice", {"a", "a"}, {}, {"a.end", "a.end"}},
        {"twice, one removed", {"a", "b", "a"}, {"a"}, {"b.end", "a.end"}},
        {"stranger", {"a", "b"}, {"c"}, {"a.end", "b.end"}},
        {"order kept", {"a", "b", "c"}, {"b"}, {"a.end", "c.end"}},
        {"all gone", {"a", "b"}, {"b", "a", "a"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog log;
        RecordingSubscriber a("a", log);
        RecordingSubscriber b("b", log);
        RecordingSubscriber s3("c", log);
        const auto byName = [&](const std::string& n) { return n == "a" ? &a : n == "b" ? &b : &s3; };
        TimeGroup group;
        for (const char* n : c.subscribe) {
            group.subscribe(byName(n));
        }
        for (const char* n : c.unsubscribe) {
            group.unsubscribe(byName(n));
        }
        group.end();
        EXPECT_EQ(c.told, log.names());
    }
}

// Destruction tells every subscriber in order, also inside a batch and without end(); an
// unsubscribe from freeingGroup, by the subscriber itself or for another, changes nothing.
TEST(TimeGroup, DestructionTellsEverySubscriber) {
    for (const bool inBatch : {false, true}) {
        SCOPED_TRACE(inBatch ? "in a batch" : "idle");
        CallLog log;
        RecordingSubscriber a("a", log);
        RecordingSubscriber b("b", log);
        auto group = std::make_unique<TimeGroup>();
        ITimeGroup* const face = group.get();
        a.onFreeingGroup = [&](ITimeGroup* g) {
            g->unsubscribe(&a);
            g->unsubscribe(&b);
        };
        b.onFreeingGroup = [&](ITimeGroup* g) { g->unsubscribe(&b); };
        group->subscribe(&a);
        group->subscribe(&b);
        if (inBatch) {
            group->begin(AbsTime(1));
        }
        log.clear();
        group.reset();
        EXPECT_EQ((Names{"a.freeingGroup", "b.freeingGroup"}), log.names());
        EXPECT_EQ(face, log.calls[0].argument);
        EXPECT_EQ(face, log.calls[1].argument);
    }
}

// The list is walked by index: subscribing or unsubscribing from inside a notification, also
// when the list grows into new storage, touches no freed storage (the sanitizer would see it).
TEST(TimeGroup, ChangesFromInsideANotificationAreSafe) {
    CallLog log;
    RecordingSubscriber a("a", log);
    RecordingSubscriber b("b", log);
    RecordingSubscriber c("c", log);
    RecordingSubscriber d("d", log);
    TimeGroup group;
    group.subscribe(&a);
    group.subscribe(&b);
    group.subscribe(&c); // the list is full now: the next subscription moves it
    bool joined = false;
    a.onBegin = [&] {
        if (!joined) {
            joined = true;
            group.subscribe(&d);
        }
    };
    group.begin(AbsTime(5));
    group.end();
    // d heard the batch it joined.
    const Names names = log.names();
    EXPECT_EQ("a.begin", names.front());
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "d.end"));
    EXPECT_GE(std::count(names.begin(), names.end(), "d.begin"), 1);

    // c leaves during end(); later batches miss it.
    c.onEnd = [&] { group.unsubscribe(&c); };
    group.end();
    log.clear();
    group.end();
    EXPECT_EQ((Names{"a.end", "b.end", "d.end"}), log.names());

    // A subscriber that unsubscribes itself from begin, the list shrinking under the walk.
    b.onBegin = [&] { group.unsubscribe(&b); };
    group.begin(AbsTime(6));
    group.end();
    log.clear();
    group.end();
    EXPECT_EQ((Names{"a.end", "d.end"}), log.names());
}

// The destructor throws nothing: a throwing freeingGroup is reported and the later subscribers
// are still told. begin and end let a subscriber's exception reach the owner.
TEST(TimeGroup, ExceptionsFromSubscribers) {
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    CallLog log;
    RecordingSubscriber a("a", log);
    RecordingSubscriber b("b", log);
    a.onFreeingGroup = [](ITimeGroup*) { throw std::runtime_error("freeing failed"); };
    b.onFreeingGroup = [](ITimeGroup*) { throw 5; };
    RecordingSubscriber c("c", log);
    {
        TimeGroup group;
        group.subscribe(&a);
        group.subscribe(&b);
        group.subscribe(&c);
    }
    EXPECT_EQ((Names{"a.freeingGroup", "b.freeingGroup", "c.freeingGroup"}), log.names());
    const std::string text = console.take();
    EXPECT_NE(std::string::npos, text.find("zu/kestro/TimeGroup(")) << text;
    EXPECT_NE(std::string::npos, text.find("Description: freeing failed")) << text;
    EXPECT_EQ(2u, [&] {
        std::size_t n = 0;
        for (std::size_t at = text.find("Release Assertion failed"); at != std::string::npos;
             at = text.find("Release Assertion failed", at + 1)) {
            ++n;
        }
        return n;
    }());

    log.clear();
    TimeGroup group;
    a.onBegin = [] { throw std::runtime_error("begin failed"); };
    group.subscribe(&a);
    group.subscribe(&b);
    EXPECT_THROW(group.begin(AbsTime(8)), std::runtime_error);
    EXPECT_TRUE(AbsTime(8) == group.latestTime());
    // The batch stays open: a new subscriber is told its time.
    a.onBegin = nullptr;
    group.subscribe(&c);
    EXPECT_EQ((Names{"a.begin", "c.begin"}), log.names());
    group.unsubscribe(&a);
    group.unsubscribe(&b);
    group.unsubscribe(&c);
}
