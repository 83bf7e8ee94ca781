/*
 * Checks what a blocking send returns: the receiver's response, or null when the message is
 * evicted, the receiver throws, the queue is released or the receiver is unregistered. A Recorder
 * is registered with a queue, and senders and posters are made from the ID this gives. From
 * another thread the message waits in the queue until that queue's thread delivers it; on the
 * queue's own thread the receiver is called directly. PlusOne ties each answer to its message, so
 * a stale or swapped answer shows up as a wrong number.
 */
#include "zu/kestro/message/Sender.h"

#include "MessageTestSupport.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

using namespace msgtest;

namespace {

// Longest wait for a message from another thread, so that a missing one fails the check instead of
// hanging the test.
constexpr unsigned int k_boundTicks = static_cast<unsigned int>(vxsupport::kBoundTicks);

// Answers a message with a critical message carrying its payload + 1; payload 0 with null.
IMessage* PlusOne(const IMessage* m) {
    const int p = PayloadOf(m);
    // The new message belongs to whoever receives the answer; in these tests Answer() deletes it.
    return p == 0 ? nullptr : new Critical(0, p + 1);
}

class SenderTest : public FactoryTest {
protected:
    // The sender's answer as a payload (k_null for none); deletes it.
    static int Answer(IMessage* response) {
        // Takes ownership first, so the response is deleted on return. A null response is fine and
        // reads as k_null.
        MessagePtr own(response);
        return PayloadOf(own.get());
    }
    // Reaches the surrendering interface of the same sender. The tests release just the original
    // pointer, not this one.
    ISender2* second(ISender* s) {
        return dynamic_cast<ISender2*>(dynamic_cast<zu::kestro::IGetInterface*>(s)->getInterface(810));
    }
};

TEST_F(SenderTest, FromAnotherThreadReturnsTheReceiversResponse) {
    QueueThread thread(factory, -1, false);
    Recorder target;
    target.respond = PlusOne;
    const unsigned int id = factory.registerReceiver(thread.id(), &target);
    ISender* sender = factory.newSender(id);
    std::atomic<int> answers[3] = {{0}, {0}, {0}};
    // Sends 5, 0 and 7 in turn: 5 comes back as 6, 0 makes PlusOne return null and reads as
    // k_null, and the surrendered 7 comes back as 8.
    Task task([&] {
        const Plain five(0, 5), zero(0, 0);
        answers[0] = Answer(sender->send(&five));
        answers[1] = Answer(sender->send(&zero));
        MessagePtr seven(new Plain(0, 7));
        answers[2] = Answer(second(sender)->surrenderAndSend(seven));
    });
    // The task uses the sender and the answers by reference, so it must be done before they are
    // read or released.
    ASSERT_TRUE(task.finished());
    EXPECT_EQ(6, answers[0]);
    EXPECT_EQ(k_null, answers[1]);
    EXPECT_EQ(8, answers[2]);
    EXPECT_EQ((std::vector<int>{5, 0, 7}), target.seen());
    sender->release();
    factory.unregisterReceiver(id);
    EXPECT_TRUE(thread.stop());
}

// On the queue's own thread the receiver runs at once, past a full queue, and what it throws
// reaches the caller with both locks released.
TEST_F(SenderTest, OnTheQueuesThreadCallsTheReceiverDirectly) {
    IProcessor* queue = factory.newQueue(true, 1);
    Recorder target;
    const unsigned int id = factory.registerReceiver(queue->getID(), &target);
    IPoster* poster = factory.newPoster(id);
    ISender* sender = factory.newSender(id);
    const Plain one(0, 1);
    poster->post(&one); // the queue is full
    target.respond = PlusOne;
    const Plain three(0, 3);
    EXPECT_EQ(4, Answer(sender->send(&three)));
    MessagePtr five(new Plain(0, 5));
    EXPECT_EQ(6, Answer(second(sender)->surrenderAndSend(five)));
    EXPECT_FALSE(five);
    // The posted 1 is missing here: it still waits in the queue while 3 and 5 have already been
    // delivered.
    EXPECT_EQ((std::vector<int>{3, 5}), target.seen());

    target.respond = [](const IMessage*) -> IMessage* { throw std::runtime_error("direct failure"); };
    EXPECT_THROW(sender->send(&three), std::runtime_error);
    target.respond = PlusOne;
    ASSERT_TRUE(queue->process(0)); // the queued 1
    // Lifts the bound of 1, since the task's post and send may both be waiting before this thread
    // processes either.
    queue->setMaxSize(-1);
    // Both locks are free for other threads: a post, and a send that this thread delivers.
    std::atomic<int> answer{-1};
    Task task([&] {
        poster->post(&one);
        answer = Answer(sender->send(&three));
    });
    // Two rounds are needed: the first delivers the posted 1, the second delivers 3 and unblocks
    // the send with 4. Waiting for the task before this would stall, as the send depends on this
    // thread.
    EXPECT_TRUE(queue->process(k_boundTicks));
    EXPECT_TRUE(queue->process(k_boundTicks));
    ASSERT_TRUE(task.finished());
    EXPECT_EQ(4, answer);
    poster->release();
    sender->release();
    factory.unregisterReceiver(id);
    queue->release();
}

// A sender whose message is evicted, or whose receiver throws, returns null, and the next send
// gets its own answer, not a stale one.
TEST_F(SenderTest, EvictedMessageAnswersTheBlockedSenderWithNull) {
    // Room for one message, and the thread delivers just as many as allow() grants, so the
    // sender's message stays queued until it is evicted.
    QueueThread thread(factory, 1, true);
    Recorder target;
    target.respond = PlusOne;
    const unsigned int id = factory.registerReceiver(thread.id(), &target);
    ISender* sender = factory.newSender(id);
    IPoster* poster = factory.newPoster(id);
    std::atomic<int> first{-1};
    Task blocked([&] {
        const Plain one(0, 1);
        first = Answer(sender->send(&one));
    });
    // Without this wait the post could get in before the send, and there would be nothing to
    // evict.
    ASSERT_TRUE(vxsupport::eventually([&] { return !thread.queue()->isEmpty(); }));
    const Critical two(0, 2);
    poster->post(&two); // evicts the sender's message
    ASSERT_TRUE(blocked.finished());
    EXPECT_EQ(k_null, first);
    // Delivers the 2 that took the place of the 1. PlusOne answers it with 3, but no sender waits
    // for that, so the next send must get 4 and not this leftover 3.
    thread.allow(1);
    ASSERT_TRUE(thread.delivered(1));
    std::atomic<int> next{-1};
    Task again([&] {
        const Plain three(0, 3);
        next = Answer(sender->send(&three));
    });
    thread.allow(1);
    ASSERT_TRUE(again.finished());
    EXPECT_EQ(4, next);
    // The evicted 1 never reached the receiver.
    EXPECT_EQ((std::vector<int>{2, 3}), target.seen());
    poster->release();
    sender->release();
    factory.unregisterReceiver(id);
    EXPECT_TRUE(thread.stop());
}

TEST_F(SenderTest, ThrowingReceiverAnswersTheBlockedSenderWithNull) {
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    // Captures the console, where the queue reports what a receiver throws.
    vxtest::ConsoleCapture console;
    QueueThread thread(factory, -1, false);
    Recorder target;
    // Throws for payload 1 alone, so the second send can show that the queue thread survived the
    // exception and still answers 2 with 3.
    target.respond = [](const IMessage* m) -> IMessage* {
        if (PayloadOf(m) == 1) {
            throw std::runtime_error("receiver failed");
        }
        return PlusOne(m);
    };
    const unsigned int id = factory.registerReceiver(thread.id(), &target);
    ISender* sender = factory.newSender(id);
    std::atomic<int> answers[2] = {{-1}, {-1}};
    Task task([&] {
        const Plain one(0, 1), two(0, 2);
        answers[0] = Answer(sender->send(&one));
        answers[1] = Answer(sender->send(&two));
    });
    ASSERT_TRUE(task.finished());
    EXPECT_EQ(k_null, answers[0]);
    EXPECT_EQ(3, answers[1]);
    // The second answer has arrived by now, so the queue thread is past the failed delivery and
    // its report has been written.
    const std::string text = console.take();
    EXPECT_NE(std::string::npos, text.find("zu/kestro/message/Queue("));
    EXPECT_NE(std::string::npos, text.find("Description: receiver failed"));
    sender->release();
    factory.unregisterReceiver(id);
    EXPECT_TRUE(thread.stop());
}

TEST_F(SenderTest, ReleasedQueueAndUnregisteredReceiverAnswerWithNull) {
    // Nothing is ever allowed through, so the first message stays in the queue until stop()
    // releases it.
    QueueThread thread(factory, -1, true);
    Recorder target;
    target.respond = PlusOne;
    const unsigned int id = factory.registerReceiver(thread.id(), &target);
    ISender* sender = factory.newSender(id);
    std::atomic<int> answers[3] = {{-1}, {-1}, {-1}};
    Task blocked([&] {
        const Plain one(0, 1);
        answers[0] = Answer(sender->send(&one));
    });
    ASSERT_TRUE(vxsupport::eventually([&] { return !thread.queue()->isEmpty(); }));
    ASSERT_TRUE(thread.stop()); // releases the queue with the message in it
    ASSERT_TRUE(blocked.finished());
    EXPECT_EQ(k_null, answers[0]);
    // Takes the two failures one at a time: the first send finds the queue released but the
    // receiver still registered, the second finds the receiver gone as well.
    Task later([&] {
        const Plain two(0, 2);
        answers[1] = Answer(sender->send(&two)); // the queue is released
        factory.unregisterReceiver(id);
        answers[2] = Answer(sender->send(&two)); // the receiver is gone
    });
    ASSERT_TRUE(later.finished());
    EXPECT_EQ(k_null, answers[1]);
    EXPECT_EQ(k_null, answers[2]);
    EXPECT_TRUE(target.seen().empty());
    // The sender outlives both its queue and its receiver, and is still released by its owner.
    sender->release();
}

TEST_F(SenderTest, ConcurrentSendsEachGetTheirOwnAnswer) {
    constexpr int k_tasks = 4;
    constexpr int k_each = 200;
    QueueThread thread(factory, -1, false);
    Recorder target;
    target.respond = PlusOne;
    const unsigned int id = factory.registerReceiver(thread.id(), &target);
    ISender* sender = factory.newSender(id);
    std::atomic<int> wrong{0};
    std::vector<std::unique_ptr<Task>> tasks;
    for (int t = 0; t < k_tasks; ++t) {
        // t is captured by value because the loop changes it while earlier tasks are running; the
        // rest is shared by reference.
        tasks.emplace_back(new Task([&, t] {
            // Starts at 1 because payload 0 would be answered with null.
            for (int i = 1; i <= k_each; ++i) {
                // Each task has its own range: task 2 sends 2001 to 2200, and its fifth message,
                // 2005, must come back as 2006. With 200 sends per task the ranges stay apart.
                const Plain m(0, t * 1000 + i);
                if (Answer(sender->send(&m)) != t * 1000 + i + 1) {
                    wrong.fetch_add(1);
                }
            }
        }));
    }
    for (auto& t : tasks) {
        ASSERT_TRUE(t->finished());
    }
    EXPECT_EQ(0, wrong);
    // 4 tasks with 200 sends each make 800 deliveries, none lost or repeated.
    EXPECT_EQ(static_cast<std::size_t>(k_tasks * k_each), target.count());
    sender->release();
    factory.unregisterReceiver(id);
    EXPECT_TRUE(thread.stop());
}

} // namespace
