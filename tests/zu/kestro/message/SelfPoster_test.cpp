/*
 * Exercises objects that post or send to themselves, both on the queue's own thread and from other
 * threads. The fixture gives the mixin a factory and the ID of a queue that holds two messages,
 * and a test then builds an EchoPoster or EchoSender, whose receive() logs into a Recorder. Posted
 * messages wait until drain() runs the queue, while a send on that queue's thread calls receive()
 * at once. The threaded test points the mixin at a QueueThread instead. The static Counted
 * counters show whether a message was copied or left alive.
 */
#include "zu/kestro/message/SelfPoster.h"

#include "MessageTestSupport.h"
#include "zu/kestro/message/SelfSender.h"
#include "zu/vor/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace msgtest;

namespace {

class EchoPoster : public SelfPoster {
public:
    IMessage* receive(const IMessage* m) override { return recorder.receive(m); }
    Recorder recorder;
};

class EchoSender : public SelfSender {
public:
    IMessage* receive(const IMessage* m) override {
        recorder.receive(m);
        const int p = PayloadOf(m);
        return new Critical(0, p + 1);
    }
    Recorder recorder;
};

// The main queue belongs to the test thread; the mixin names it and the factory.
class SelfPosterTest : public FactoryTest {
protected:
    // The counters are static and carry over between tests, so they start again from zero here.
    // The mixin is set last because it needs the ID of the new queue.
    SelfPosterTest() {
        Counted::live = 0;
        Counted::copies = 0;
        queue = factory.newQueue(true, 2);
        KestroMessageQueueMixin::setQueueFactory(&factory);
        KestroMessageQueueMixin::setKestroQueueID(queue->getID());
    }
    ~SelfPosterTest() override { queue->release(); }
    // Counts entries taken from the queue, not deliveries: an entry whose receiver has been
    // unregistered still adds one.
    int drain() {
        int n = 0;
        while (queue->process(0)) {
            ++n;
        }
        return n;
    }
    IProcessor* queue;
};

TEST_F(SelfPosterTest, PostsToItselfUntilUnregistered) {
    EchoPoster self;
    const Plain one(0, 1);
    self.post(&one);
    MessagePtr two(new Counted(2));
    self.surrenderAndPost(two);
    EXPECT_FALSE(two);
    EXPECT_EQ(0, Counted::copies);                                     // moved, not copied
    EXPECT_THROW(self.post(&one), zu::vor::exception::BoundExceeded2); // the main queue is full
    EXPECT_EQ(2, drain());
    // The recorder logs the Counted message as k_null - 1, not as its own number 2.
    EXPECT_EQ((std::vector<int>{1, k_null - 1}), self.recorder.seen());

    self.post(&one); // queued before unregister: never delivered to the object
    self.unregister();
    self.post(&one);
    MessagePtr three(new Counted(3));
    self.surrenderAndPost(three);
    EXPECT_FALSE(three);
    self.unregister(); // a second time: nothing
    // Just the post made before unregister() left an entry. The two later ones queued nothing, and
    // the surrendered message was deleted all the same.
    EXPECT_EQ(1, drain());
    EXPECT_EQ(2u, self.recorder.count());
    EXPECT_EQ(0, Counted::live);
}

TEST_F(SelfPosterTest, BuiltWithoutAFactoryIsInert) {
    // The fixture has already set a factory, so it has to be cleared before the two objects are
    // built.
    KestroMessageQueueMixin::setQueueFactory(nullptr);
    EchoPoster poster;
    EchoSender sender;
    const Plain one(0, 1);
    poster.post(&one);
    MessagePtr two(new Counted(2));
    poster.surrenderAndPost(two);
    EXPECT_FALSE(two);
    EXPECT_EQ(nullptr, sender.send(&one));
    MessagePtr three(new Counted(3));
    EXPECT_EQ(nullptr, sender.surrenderAndSend(three));
    EXPECT_FALSE(three);
    poster.unregister();
    sender.unregister();
    EXPECT_EQ(0, drain());
    EXPECT_EQ(0, Counted::live);
}

TEST_F(SelfPosterTest, SelfSenderOnTheQueuesThreadAnswersDirectly) {
    EchoSender self;
    const Plain one(0, 1);
    MessagePtr answer(self.send(&one));
    // EchoSender answers payload 1 with 1 + 1 = 2.
    EXPECT_EQ(2, PayloadOf(answer.get()));
    MessagePtr four(new Counted(4));
    MessagePtr fifth(self.surrenderAndSend(four));
    EXPECT_FALSE(four);
    EXPECT_EQ(0, Counted::copies);
    // Neither send left an entry behind, so both went straight to receive().
    EXPECT_EQ(0, drain());
    self.unregister();
    EXPECT_EQ(nullptr, self.send(&one));
    self.unregister();
}

class SelfSenderTest : public FactoryTest {};

// Two threads sending through one self sender are served one after the other, each with its
// own answer; after unregister every send answers null.
TEST_F(SelfSenderTest, ServesThreadsOneAfterTheOther) {
    QueueThread thread(factory, -1, false);
    KestroMessageQueueMixin::setQueueFactory(&factory);
    KestroMessageQueueMixin::setKestroQueueID(thread.id());
    EchoSender self;
    constexpr int k_each = 100;
    std::atomic<int> wrong{0};
    // Base 1000 expects the answers 1002 to 1101 and base 2000 expects 2002 to 2101. The ranges
    // don't overlap, so an answer handed to the wrong thread is counted in wrong.
    auto sendMany = [&](int base) {
        for (int i = 1; i <= k_each; ++i) {
            const Plain m(0, base + i);
            MessagePtr answer(self.send(&m));
            if (PayloadOf(answer.get()) != base + i + 1) {
                wrong.fetch_add(1);
            }
        }
    };
    Task a([&] { sendMany(1000); });
    Task b([&] { sendMany(2000); });
    ASSERT_TRUE(a.finished());
    ASSERT_TRUE(b.finished());
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(static_cast<std::size_t>(2 * k_each), self.recorder.count());
    self.unregister();
    std::atomic<bool> nullAfter{false};
    Task c([&] {
        const Plain m(0, 1);
        nullAfter = self.send(&m) == nullptr;
    });
    ASSERT_TRUE(c.finished());
    EXPECT_TRUE(nullAfter);
    EXPECT_TRUE(thread.stop());
}

} // namespace
