/*
 * Checks the hop that carries the runtime's calls over to the engine's main queue. Creating a
 * server point and checking access rights send a message and wait for the engine thread's answer,
 * while activations, writes and deletions are posted and return at once. A handle is the address
 * of a server point, and it counts only as long as its environment still holds that point. Since a
 * post gives no sign of being handled, the tests follow it with a waiting check or stop the engine
 * thread before they read what the fakes recorded.
 */
#include "zu/kestro/plugin/WendoRTServer/CtrlEnvMessages.h"

#include "PointFakes.h"
#include "zu/kestro/message/MessageTestSupport.h"

#include "zu/kestro/plugin/WendoRTServer/PlugInManagerTest.h"
#include "zu/security/AccessRights.h"
#include "zu/vor/osdep/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pointtest;
using zu::kestro::plugin::WendoRTServer::CtrlEnvMessages;
using zu::kestro::plugin::WendoRTServer::PlugInManager;
using zu::kestro::plugin::WendoRTServer::PlugInManagerTestAccess;
using zu::security::AccessRights;
using zu::security::AccessTokenPtr;
using Strings = std::vector<std::string>;

zu::security::AccessTokenPtr TokenAt(std::uint32_t address) {
    return SharedToken::make(address);
}

// The remaining fields stay zero, so the outcome of a case depends on the mask and the flags
// alone.
ITEMSTATE State(std::uint32_t mask, std::uint16_t flags) {
    ITEMSTATE s{};
    s.fieldMask = mask;
    s.flags = flags;
    return s;
}

// The engine's main queue on a thread of its own; the hop's message set built on it. The test
// thread plays the runtime's threads.
class HopTest : public ::testing::Test {
protected:
    // Each test calls this first. The queue statics must point at the engine's queue before
    // CtrlEnvMessages is built on them. The manager's owner is either the test thread or a default
    // thread ID; with the test thread as owner, a check made there is answered directly instead of
    // being sent.
    void start(int maxSize, bool gated, bool ownerIsTestThread = false) {
        engine = std::make_unique<msgtest::QueueThread>(factory, maxSize, gated);
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(&factory);
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(engine->id());
        manager = PlugInManagerTestAccess::make(ownerIsTestThread ? zu::vor::osdep::GetCurrentThreadID()
                                                                  : zu::vor::osdep::ThreadID());
        messages = std::make_unique<CtrlEnvMessages>(manager.get(), &connect, &factory2);
        connect.node = node.get();
    }
    ~HopTest() override {
        // The order matters: unregister so that no new call gets through, stop the engine thread,
        // and only then delete the points, when no handler can be using them.
        if (messages) {
            messages->unregisterAll();
        }
        if (engine) {
            EXPECT_TRUE(engine->stop());
        }
        // The engine thread has ended: what is left goes here.
        std::vector<ServerPoint*> left(environment.points.begin(), environment.points.end());
        // Runs over a copy, so the loop stays valid even if a point takes itself out of the set
        // while it is deleted.
        for (ServerPoint* p : left) {
            delete p;
        }
        messages.reset();
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(nullptr);
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(0);
    }

    // Returns 0 for a failed creation, so tests can compare with 0 alone. The 5 is the runtime's
    // own handle, which the point later gives back from getHandle.
    std::intptr_t create(const char16_t* url = u"\\\\m\\P\\T", const ITEMSTATE* state = nullptr) {
        std::intptr_t handle = 0;
        return messages->createServerPoint(url, 5, state, &handle, environment) ? handle : 0;
    }
    // A send to the engine thread: everything posted before it has been handled when it returns.
    void barrier(std::intptr_t handle) {
        // Needs a handle the environment still holds: for any other the check answers false and
        // the expectation here fails. It also needs a queue that delivers, or it would wait at a
        // closed gate.
        std::uint16_t bits = 0;
        EXPECT_TRUE(messages->checkAccessRights(handle, AccessTokenPtr(), &bits, environment));
    }
    std::size_t writes() const {
        return static_cast<std::size_t>(std::count_if(node->received.begin(), node->received.end(),
                                                      [](const auto& r) { return r.op == "write"; }));
    }

    zu::kestro::message::QueueFactory factory;
    std::unique_ptr<msgtest::QueueThread> engine;
    PlugInManagerTestAccess::Ptr manager;
    testsupport::CallLog log;
    std::unique_ptr<Node> node = std::make_unique<Node>("tag", log);
    FakeConnect connect;
    FakeObserverFactory factory2;
    RecordingEnvironment environment;
    std::unique_ptr<CtrlEnvMessages> messages;
};

TEST_F(HopTest, CreateFromAnotherThreadWaitsForTheEngineThread) {
    start(-1, true);
    std::intptr_t handle = 0;
    bool made = false;
    msgtest::Task runtime(
        [&] { made = messages->createServerPoint(u"\\\\m\\P\\T", 5, nullptr, &handle, environment); });
    // A queue that is no longer empty shows the request was sent. With the gate closed nobody has
    // handled it, so a task that is still running must be waiting for the answer.
    ASSERT_TRUE(vxsupport::eventually([&] { return !engine->queue()->isEmpty(); }));
    EXPECT_FALSE(runtime.isFinished());
    engine->allow(1);
    ASSERT_TRUE(runtime.finished());
    EXPECT_TRUE(made);
    ASSERT_EQ(1u, environment.points.size());
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(*environment.points.begin()), handle);
    EXPECT_EQ(5, (*environment.points.begin())->getHandle());
}

TEST_F(HopTest, ItemStateFlagsCountOnlyWithMaskBitZero) {
    start(-1, false);
    struct Case {
        std::uint32_t mask;
        std::uint16_t flags;
        bool creates;
    };
    // Flag 0x20 asks for the tag to be created, and mask bit 0 makes the flags count. So 0x20 with
    // mask 0 or 2 creates nothing, mask 3 with 0x28 does because the extra bits don't matter, and
    // mask 1 with 0x08 lacks the flag.
    const Case cases[] = {
        {1, 0x20, true}, {0, 0x20, false}, {2, 0x20, false}, {3, 0x28, true}, {1, 0x08, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mask) + "/" + std::to_string(c.flags));
        connect.requests.calls.clear();
        const ITEMSTATE state = State(c.mask, c.flags);
        const std::intptr_t handle = create(u"\\\\m\\System\\T", &state);
        ASSERT_NE(0, handle);
        // The create choice is the last argument of the recorded call, so its final three
        // characters are enough: ",1)" or ",0)".
        EXPECT_EQ(c.creates ? ",1)" : ",0)",
                  connect.requests.calls.at(0).substr(connect.requests.calls[0].size() - 3));

        // A later item state: posted only with mask bit 0.
        connect.requests.calls.clear();
        messages->activateServerPoint(handle, &state, environment);
        // A null item state asks for nothing, so at most the call before it leaves an entry.
        messages->activateServerPoint(handle, nullptr, environment);
        barrier(handle);
        const Strings expected =
            (c.mask & 1) != 0 ? Strings{c.creates ? "createTag(1)" : "createTag(0)"} : Strings{};
        EXPECT_EQ(expected, connect.requests.calls);
    }
}

TEST_F(HopTest, BadURLFailsAndTheEngineThreadRunsOn) {
    start(-1, false);
    const char16_t* bad[] = {u"\\\\m\\System\\..\\Other\\T", u"\\\\m\\P\\'open", u"a\\..\\b"};
    for (const char16_t* text : bad) {
        std::intptr_t handle = 99;
        EXPECT_FALSE(messages->createServerPoint(text, 5, nullptr, &handle, environment));
        // A failed creation leaves the caller's handle alone, hence still 99.
        EXPECT_EQ(99, handle);
    }
    connect.throwOnNew = true;
    EXPECT_EQ(0, create());
    connect.throwOnNew = false;
    EXPECT_NE(0, create());
    // Five creations were tried: three with bad texts, one with a throwing connect and one good
    // one. Only the last left a point behind.
    EXPECT_EQ(1u, environment.points.size());
    EXPECT_EQ(0, factory2.live - 1); // the failed constructions released their observers
}

TEST_F(HopTest, CheckOnTheEngineThreadAnswersAtOnce) {
    // The third argument makes the test thread the manager's owner, so a check made here skips the
    // queue. The creation comes from another thread and has to wait for delivery, which is why it
    // runs on a task while this thread opens the gate.
    start(-1, true, true);
    std::intptr_t handle = 0;
    msgtest::Task runtime([&] { handle = create(); });
    engine->allow(1);
    ASSERT_TRUE(runtime.finished());
    ASSERT_NE(0, handle);

    // The queue delivers nothing now: only a direct answer can come back.
    std::uint16_t bits = 0;
    EXPECT_TRUE(messages->checkAccessRights(handle, AccessTokenPtr(), &bits, environment));
    EXPECT_EQ(19, bits);
    EXPECT_TRUE(engine->queue()->isEmpty());

    // From another thread the check is sent and waits.
    bool answered = false;
    std::uint16_t sent = 0;
    msgtest::Task other(
        [&] { answered = messages->checkAccessRights(handle, TokenAt(0x0A000001u), &sent, environment); });
    ASSERT_TRUE(vxsupport::eventually([&] { return !engine->queue()->isEmpty(); }));
    EXPECT_FALSE(other.isFinished());
    engine->allow(1);
    ASSERT_TRUE(other.finished());
    EXPECT_TRUE(answered);
    // The same bits as the direct answer gave, so both ways come to the same result.
    EXPECT_EQ(19, sent);
}

TEST_F(HopTest, OverflownQueueDropsAWriteAndStillSubscribes) {
    // The queue holds one message and the gate keeps it there. The first write below takes that
    // place and the second finds none; the caller isn't told, since a write returns nothing.
    start(1, true);
    std::intptr_t first = 0;
    msgtest::Task subscribe([&] { first = create(); });
    engine->allow(1);
    ASSERT_TRUE(subscribe.finished());
    ASSERT_NE(0, first);

    const VarData value(4.0);
    messages->requestDataChange(first, &value, environment, AccessTokenPtr()); // fills the queue
    messages->requestDataChange(first, &value, environment, AccessTokenPtr()); // refused, dropped
    std::intptr_t second = 0;
    msgtest::Task again([&] { second = create(u"\\\\m\\P\\U"); });
    // The critical create goes in all the same (it may evict the queued write as well).
    engine->allow(2);
    ASSERT_TRUE(again.finished());
    EXPECT_NE(0, second);
    // Allows 0 or 1. Two writes would mean that the refused one got through after all.
    EXPECT_GT(2u, writes());
}

TEST_F(HopTest, WritesFollowTheHandleAndTheToken) {
    start(-1, false);
    // Grants nothing by itself; the one host pattern is the only way in. A missing token matches
    // no pattern and is turned away like a foreign address.
    zu::security::ACL onlyTenOne(false, false);
    onlyTenOne.addHostEntry(u"10.1.*", AccessRights::readWriteAccess);
    struct Case {
        const char* name;
        zu::security::ACL acl;
        AccessTokenPtr token;
        bool written;
    };
    const Case cases[] = {
        {"no token, default list", zu::kestro::config::GetDefaultACL(), AccessTokenPtr(), true},
        {"token, default list", zu::kestro::config::GetDefaultACL(), TokenAt(0x0A020001u), true},
        {"token in 10.1", onlyTenOne, TokenAt(0x0A010203u), true},
        {"token elsewhere", onlyTenOne, TokenAt(0x0A020001u), false},
        {"no token where only 10.1 may write", onlyTenOne, AccessTokenPtr(), false},
    };
    const std::intptr_t handle = create();
    ASSERT_NE(0, handle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is changed while the point lives on, so a write is judged by the list in force
        // when it is handled, not by the one at creation. The barrier that ends each round makes
        // sure the engine thread is done with the old list before the next is set.
        connect.acl = c.acl;
        const std::size_t before = writes();
        const VarData value(1.5);
        messages->requestDataChange(handle, &value, environment, c.token);
        barrier(handle);
        EXPECT_EQ(before + (c.written ? 1 : 0), writes());
    }
    ASSERT_FALSE(node->received.empty());
    EXPECT_EQ(0, node->received.back().value.compare(VarData(1.5)));

    // A deleted point's handle: the write is ignored.
    connect.acl = zu::kestro::config::GetDefaultACL();
    // Made before the deletion because the barrier below needs a handle that is still held once
    // the first point is gone.
    const std::intptr_t other = create(u"\\\\m\\P\\U");
    messages->deleteServerPoint(handle, environment);
    const VarData late(2.0);
    const std::size_t before = writes();
    messages->requestDataChange(handle, &late, environment, AccessTokenPtr());
    barrier(other);
    EXPECT_EQ(before, writes());
    EXPECT_EQ(1u, environment.points.size());
}

TEST_F(HopTest, AThrowingHandlerLosesOnlyItsMessage) {
    start(-1, false);
    const std::intptr_t handle = create();
    ASSERT_NE(0, handle);
    // Only the next lookup of a point throws. The first write is lost with it, while the second
    // and the barrier's check are handled as usual.
    environment.throwOnGetPoint = 1;
    const VarData lost(1.0);
    const VarData kept(2.0);
    messages->requestDataChange(handle, &lost, environment, AccessTokenPtr());
    messages->requestDataChange(handle, &kept, environment, AccessTokenPtr());
    barrier(handle);
    ASSERT_EQ(1u, writes());
    EXPECT_EQ(0, node->received.back().value.compare(kept));

    // A check whose handler fails answers false with bits 0; the next one is answered.
    connect.throwOnACL = true;
    // Starts at 7 to show that a failed check does write 0 to its out value, unlike a failed
    // creation, which leaves the handle untouched.
    std::uint16_t bits = 7;
    EXPECT_FALSE(messages->checkAccessRights(handle, AccessTokenPtr(), &bits, environment));
    EXPECT_EQ(0, bits);
    connect.throwOnACL = false;
    EXPECT_TRUE(messages->checkAccessRights(handle, AccessTokenPtr(), &bits, environment));
    EXPECT_EQ(19, bits);

    messages->requestFlush(); // nothing to flush without an XT environment
    barrier(handle);
}

TEST_F(HopTest, AHandleItsEnvironmentNoLongerHoldsReachesNothing) {
    start(-1, false);
    const std::intptr_t handle = create();
    ASSERT_NE(0, handle);
    // As when the environment has swept its points: the point is not its any more.
    ServerPoint* point = reinterpret_cast<ServerPoint*>(handle);
    // The point itself stays allocated; only the environment's knowledge of it goes. The handlers
    // must therefore decide by looking in the set and not by using the address.
    environment.points.erase(point);
    connect.requests.calls.clear();
    const ITEMSTATE state = State(1, 0x20);
    messages->activateServerPoint(handle, &state, environment);
    messages->deleteServerPoint(handle, environment);
    std::uint16_t bits = 7;
    EXPECT_FALSE(messages->checkAccessRights(handle, AccessTokenPtr(), &bits, environment));
    EXPECT_EQ(0, bits);
    // No handle is left that a barrier could use, so the record is read after the engine thread
    // has ended.
    EXPECT_TRUE(engine->stop());
    EXPECT_TRUE(connect.requests.calls.empty());
    EXPECT_EQ(1, connect.requests.live); // not deleted
    // Put back so that the fixture's destructor finds the point and deletes it.
    environment.points.insert(point);
}

TEST_F(HopTest, NothingGoesOnceUnregistered) {
    start(-1, false);
    const std::intptr_t handle = create();
    ASSERT_NE(0, handle);
    // From here on a creation or a check fails at once and the posts go nowhere. The fixture's
    // destructor calls unregisterAll again, so a second call must do no harm.
    messages->unregisterAll();
    EXPECT_EQ(0, create());
    std::uint16_t bits = 7;
    EXPECT_FALSE(messages->checkAccessRights(handle, AccessTokenPtr(), &bits, environment));
    EXPECT_EQ(0, bits);
    const VarData value(1.0);
    messages->requestDataChange(handle, &value, environment, AccessTokenPtr());
    messages->deleteServerPoint(handle, environment);
    messages->requestFlush();
    EXPECT_TRUE(engine->stop());
    EXPECT_EQ(0u, writes());
    // The deletion was dropped like the write, so the point is still held and is left to the
    // fixture.
    EXPECT_EQ(1u, environment.points.size());
}

} // namespace
