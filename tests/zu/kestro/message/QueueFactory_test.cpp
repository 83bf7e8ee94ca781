/*
 * Checks how the factory hands out IDs, what it refuses, which interfaces its objects answer, and
 * how long queues and receiver records live. Receivers are registered on a queue by its ID, and
 * posters and senders are made from receiver IDs, so a test builds in that order. Delivery happens
 * on the test thread through process(0), whose result also tells whether anything was queued. The
 * wrap test reaches into the factory's counters through the access class defined first; the others
 * go through the factory's interface.
 */
#include "zu/kestro/message/QueueFactory.h"

#include "MessageTestSupport.h"
#include "zu/kestro/message/InvalidIDException.h"
#include "zu/kestro/message/QueueFactoryTest.h"
#include "zu/kestro/message/ReceiverRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zu {
namespace kestro {
namespace message {
// Moves the counters from which the next IDs are taken, so that a test reaches the 32-bit wrap
// without making four billion objects. The next ID is the one after the value set, unless that one
// is in use. Objects already registered keep theirs.
void QueueFactoryTestAccess::setLastIDs(QueueFactory& factory, std::uint32_t lastQueueID,
                                        std::uint32_t lastReceiverID) {
    factory.m_lastQueueID = lastQueueID;
    factory.m_lastReceiverID = lastReceiverID;
}
} // namespace message
} // namespace kestro
} // namespace zu

using namespace msgtest;

namespace {

class QueueFactoryIDs : public FactoryTest {};

// Queues and receivers are counted separately, so queue 1 and receiver 1 exist side by side.
TEST_F(QueueFactoryIDs, CountFromOneApartAndAreNotReused) {
    IProcessor* first = factory.newQueue(true, -1);
    EXPECT_EQ(1u, first->getID());
    Recorder r;
    EXPECT_EQ(1u, factory.registerReceiver(1, &r));
    // One receiver object may be registered more than once; each registration gets its own ID and
    // is unregistered by it.
    EXPECT_EQ(2u, factory.registerReceiver(1, &r));
    first->release();
    IProcessor* second = factory.newQueue(true, -1);
    EXPECT_EQ(2u, second->getID()); // not 1, though 1 is free again
    factory.unregisterReceiver(2);
    // The argument 2 is the second queue's ID. Receiver ID 2 has just become free, yet the count
    // goes on to 3.
    EXPECT_EQ(3u, factory.registerReceiver(2, &r));
    factory.unregisterReceiver(1);
    factory.unregisterReceiver(3);
    second->release();
}

TEST_F(QueueFactoryIDs, WrapSkipsTheIDsInUse) {
    IProcessor* one = factory.newQueue(true, -1); // holds queue id 1
    Recorder r;
    const unsigned int receiverOne = factory.registerReceiver(1, &r);
    ASSERT_EQ(1u, receiverOne);
    QueueFactoryTestAccess::setLastIDs(factory, 0xFFFFFFFEu, 0xFFFFFFFEu);
    std::vector<IProcessor*> queues;
    for (int i = 0; i < 3; ++i) {
        queues.push_back(factory.newQueue(true, -1));
    }
    // Counting on from 0xFFFFFFFE gives 0xFFFFFFFF, then wraps to 0, which is an ordinary ID here.
    // Next would be 1, but the first queue still holds it, so the third queue gets 2.
    EXPECT_EQ(0xFFFFFFFFu, queues[0]->getID());
    EXPECT_EQ(0u, queues[1]->getID());
    EXPECT_EQ(2u, queues[2]->getID());
    // The receiver counter takes the same path, with receiverOne holding 1.
    EXPECT_EQ(0xFFFFFFFFu, factory.registerReceiver(1, &r));
    EXPECT_EQ(0u, factory.registerReceiver(1, &r));
    EXPECT_EQ(2u, factory.registerReceiver(1, &r));
    for (unsigned int id : {0xFFFFFFFFu, 0u, 2u, receiverOne}) {
        factory.unregisterReceiver(id);
    }
    for (IProcessor* q : queues) {
        q->release();
    }
    one->release();
}

class QueueFactoryMakers : public FactoryTest {};

TEST_F(QueueFactoryMakers, RefuseIDsWithoutReceiverAndMakeNothing) {
    IProcessor* queue = factory.newQueue(true, -1);
    Recorder r;
    const unsigned int known = factory.registerReceiver(queue->getID(), &r);
    // Each entry uses an ID that nothing holds. The two-ID makers are tried with the unknown ID in
    // either position, so a valid ID in one place must not hide a bad one in the other.
    struct Case {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"newPoster", [&] { factory.newPoster(5); }},
        {"newSender", [&] { factory.newSender(5); }},
        {"newReplacingPoster", [&] { factory.newReplacingPoster(5); }},
        {"newPoster(known, 99)", [&] { factory.newPoster(known, 99); }},
        {"newPoster(99, known)", [&] { factory.newPoster(99, known); }},
        {"registerReceiver on queue 77", [&] { factory.registerReceiver(77, &r); }},
    };
    for (const Case& c : cases) {
        try {
            c.make();
            // Records the failure without leaving the loop, so the remaining cases still run. An
            // exception of another type is not caught here and ends the test.
            ADD_FAILURE() << c.name << " made something";
        } catch (const InvalidIDException& e) {
            EXPECT_STREQ("invalid ID", e.what()) << c.name;
            EXPECT_EQ(-1, e.getErrorCode()) << c.name;
            EXPECT_STREQ("zu/kestro/message/QueueFactory", e.file) << c.name;
            // Only tested for being set, so that edits to the factory's source do not break the
            // test.
            EXPECT_NE(0u, e.line) << c.name;
        }
    }
    // A poster left behind by the refused newPoster(known, 99) would show as a leak; the
    // receiver still gets exactly what is posted to it.
    factory.unregisterReceiver(12345); // unknown: nothing
    IPoster* poster = factory.newPoster(known);
    const Plain m(1, 3);
    poster->post(&m);
    // Exactly one entry is queued: the first call delivers it and the second finds nothing.
    EXPECT_TRUE(queue->process(0));
    EXPECT_FALSE(queue->process(0));
    EXPECT_EQ(std::vector<int>{3}, r.seen());
    poster->release();
    factory.unregisterReceiver(known);
    queue->release();
}

TEST_F(QueueFactoryMakers, InterfacesByNumber) {
    // Number 0 has to give the factory itself, as the base pointer reached through IQueueFactory2;
    // the casts below show that both factory interfaces can be reached from the answers.
    EXPECT_EQ(static_cast<zu::vor::Interface*>(static_cast<IQueueFactory2*>(&factory)),
              factory.getInterface(0));
    EXPECT_NE(nullptr, dynamic_cast<IQueueFactory*>(factory.getInterface(0)));
    EXPECT_NE(nullptr, dynamic_cast<IQueueFactory2*>(factory.getInterface(1)));
    EXPECT_EQ(nullptr, factory.getInterface(2));

    IProcessor* queue = factory.newQueue(true, -1);
    Recorder r;
    const unsigned int id = factory.registerReceiver(queue->getID(), &r);
    IPoster* poster = factory.newPoster(id);
    ISender* sender = factory.newSender(id);
    auto* posterIds = dynamic_cast<zu::kestro::IGetInterface*>(poster);
    auto* senderIds = dynamic_cast<zu::kestro::IGetInterface*>(sender);
    ASSERT_NE(nullptr, posterIds);
    ASSERT_NE(nullptr, senderIds);
    // Posters answer 700 and 710, senders 800 and 810, and each gives null for a number of the
    // other kind.
    struct Case {
        zu::kestro::IGetInterface* object;
        std::uint32_t id;
        bool answered;
    } cases[] = {{posterIds, 700, true}, {posterIds, 710, true}, {posterIds, 800, false},
                 {senderIds, 800, true}, {senderIds, 810, true}, {senderIds, 700, false}};
    for (const Case& c : cases) {
        zu::vor::Interface* answer = c.object->getInterface(c.id);
        EXPECT_EQ(c.answered, answer != nullptr) << c.id;
    }
    // The answer cast back equals the original pointer, so getInterface returns the same object
    // and not a wrapper.
    EXPECT_EQ(static_cast<IPoster*>(dynamic_cast<IPoster2*>(posterIds->getInterface(700))), poster);
    EXPECT_EQ(static_cast<ISender*>(dynamic_cast<ISender2*>(senderIds->getInterface(800))), sender);
    poster->release();
    sender->release();
    factory.unregisterReceiver(id);
    queue->release();
}

class QueueFactoryLifetimes : public FactoryTest {};

TEST_F(QueueFactoryLifetimes, PosterOfAnUnregisteredReceiverOnlyAnswersItself) {
    IProcessor* queue = factory.newQueue(true, -1);
    Recorder target, responses;
    const unsigned int targetID = factory.registerReceiver(queue->getID(), &target);
    const unsigned int responseID = factory.registerReceiver(queue->getID(), &responses);
    IPoster* poster = factory.newPoster(targetID, responseID);
    factory.unregisterReceiver(targetID);
    const Plain m(1, 5);
    poster->post(&m); // queues nothing for the target; its null answer goes to `responses`
    // The one entry is the null answer. It arrives through this queue because responses is
    // registered on it as well; an entry for the target would make the next call return true.
    EXPECT_TRUE(queue->process(0));
    EXPECT_FALSE(queue->process(0));
    EXPECT_TRUE(target.seen().empty());
    EXPECT_EQ(std::vector<int>{k_null}, responses.seen());
    poster->release();
    factory.unregisterReceiver(responseID);
    queue->release();
}

TEST_F(QueueFactoryLifetimes, ReleasedQueueLivesWhileARecordNamesIt) {
    IProcessor* queue = factory.newQueue(true, -1);
    // Read before the release below, since the ID is still needed to show that registering on it
    // is refused.
    const unsigned int queueID = queue->getID();
    Recorder r;
    const unsigned int id = factory.registerReceiver(queueID, &r);
    IPoster* poster = factory.newPoster(id);
    queue->release();
    // The queue is gone from the registry but still in memory: registering on it is refused,
    // posting through the poster is answered with null and delivers nothing.
    EXPECT_THROW(factory.registerReceiver(queueID, &r), InvalidIDException);
    const Plain m(1, 1);
    // At this point the receiver is still registered and only its queue is released; the second
    // post below comes when both are gone. The poster has no response receiver, so the null
    // answers leave no trace and the test checks that nothing is thrown or delivered.
    poster->post(&m);
    factory.unregisterReceiver(id);
    poster->post(&m);  // the record lives on for the poster
    poster->release(); // the last reference: record and queue go
    EXPECT_TRUE(r.seen().empty());
}

} // namespace
