#include "zu/kestro/message/Queue.h"

#include "MessageTestSupport.h"
#include "zu/kestro/message/IMessageQueueStateReceiver.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

using namespace msgtest;

namespace {

// A queue owned by the test thread with a recording receiver, a poster to it, and a responding
// poster whose answers go to a second recorder on the same queue.
struct Rig {
    Rig(QueueFactory& f, int maxSize) : factory(f) {
        queue = factory.newQueue(true, maxSize);
        targetID = factory.registerReceiver(queue->getID(), &target);
        answersID = factory.registerReceiver(queue->getID(), &answers);
        poster = factory.newPoster(targetID);
        responding = factory.newPoster(targetID, answersID);
    }
    ~Rig() {
        poster->release();
        responding->release();
        factory.unregisterReceiver(targetID);
        factory.unregisterReceiver(answersID);
        queue->release();
    }
    void post(int payload, bool critical, IPoster* through = nullptr) {
        IPoster* p = through != nullptr ? through : poster;
        if (critical) {
            const Critical m(0, payload);
            p->post(&m);
        } else {
            const Plain m(0, payload);
            p->post(&m);
        }
    }
    // Delivers everything queued now and returns how many.
    int drain() {
        int n = 0;
        while (queue->process(0)) {
            ++n;
        }
        return n;
    }

    QueueFactory& factory;
    IProcessor* queue = nullptr;
    Recorder target, answers;
    unsigned int targetID = 0, answersID = 0;
    IPoster* poster = nullptr;
    IPoster* responding = nullptr;
};

// Records the states it is told, as "s<state>" words.
class StateRecorder : public IMessageQueueStateReceiver {
public:
    void stateChanged(unsigned int queueID, MessageQueueState state) override {
        lastQueue = queueID;
        told += "s" + std::to_string(static_cast<int>(state)) + " ";
    }
    zu::vor::Interface* getInterface(InterfaceID) override { return nullptr; }
    std::string take() {
        std::string t = told;
        told.clear();
        return t;
    }
    std::string told;
    unsigned int lastQueue = 0;
};

class QueueTest : public FactoryTest {};

TEST_F(QueueTest, BoundTable) {
    struct Case {
        const char* name;
        int maxSize;
        std::vector<std::pair<int, bool>> before; // payload, critical
        std::pair<int, bool> pushed;
        bool refused;
        std::vector<int> delivered;
    } cases[] = {
        {"refusal keeps the content", 3, {{1, false}, {2, false}, {3, false}}, {4, false}, true, {1, 2, 3}},
        {"critical evicts the oldest plain",
         3,
         {{1, false}, {2, false}, {3, false}},
         {4, true},
         false,
         {2, 3, 4}},
        {"the oldest plain behind a critical",
         3,
         {{1, true}, {2, false}, {3, false}},
         {4, true},
         false,
         {1, 3, 4}},
        {"all critical: grows", 3, {{1, true}, {2, true}, {3, true}}, {4, true}, false, {1, 2, 3, 4}},
        {"bound 0 refuses plain", 0, {}, {1, false}, true, {}},
        {"bound 0 takes critical", 0, {}, {1, true}, false, {1}},
        {"unbounded", -1, {{1, false}, {2, false}, {3, false}}, {4, false}, false, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(factory, c.maxSize);
        for (const auto& m : c.before) {
            rig.post(m.first, m.second);
        }
        if (c.refused) {
            try {
                rig.post(c.pushed.first, c.pushed.second);
                ADD_FAILURE() << "accepted";
            } catch (const zu::vor::exception::BoundExceeded2& e) {
                EXPECT_STREQ("A request was made that would exceed the bounds: Message queue", e.what());
                EXPECT_STREQ("zu/kestro/message/Queue", e.file);
            }
        } else {
            rig.post(c.pushed.first, c.pushed.second);
        }
        rig.drain();
        EXPECT_EQ(c.delivered, rig.target.seen());
    }
}

TEST_F(QueueTest, NullAndBareMessagesCountAsCritical) {
    // A message that is only an IMessage.
    struct Bare : IMessage {
        IMessage* copy() const override { return new Bare; }
        std::uint32_t what() const override { return 0; }
    };
    Rig rig(factory, 1);
    rig.post(1, false);
    rig.poster->post(nullptr); // evicts the plain 1
    const Bare bare;
    rig.poster->post(&bare); // nothing left to evict: grows
    rig.drain();
    EXPECT_EQ((std::vector<int>{k_null, k_null - 1}), rig.target.seen());
}

TEST_F(QueueTest, RefusalWritesTheDebugLine) {
    vxtest::ConsoleCapture console;
    Rig rig(factory, 0);
    EXPECT_THROW(rig.post(1, false), zu::vor::exception::BoundExceeded2);
    EXPECT_NE(std::string::npos, console.take().find("DebugString: MessageQueue: Queue bound exceeded\n"));
}

// Each evicted entry answers its source once, with null, after it has left the queue; the
// responding poster's null then lands in the same full queue (critical, so it goes in).
TEST_F(QueueTest, EvictionAnswersTheEvictedSourceOnceWithNull) {
    Rig rig(factory, 2);
    rig.post(1, false, rig.responding);
    rig.post(2, false, rig.responding);
    rig.post(3, true); // evicts 1; its null answer evicts 2; that one's null answer finds no plain
    rig.drain();
    EXPECT_EQ((std::vector<int>{3}), rig.target.seen());
    EXPECT_EQ((std::vector<int>{k_null, k_null}), rig.answers.seen());
}

TEST_F(QueueTest, StateTable) {
    Rig rig(factory, 100);
    StateRecorder first, second;
    factory.registerStateReceiver(rig.queue->getID(), first, 0.9, 0.05); // high 90, low 85
    factory.registerStateReceiver(rig.queue->getID(), second, 0.5, 0.1); // high 50, low 40
    factory.registerStateReceiver(999, second, 0.5, 0.1);                // no such queue: nothing
    int queued = 0;
    auto fill = [&](int to) {
        while (queued < to) {
            rig.post(queued, true);
            ++queued;
        }
    };
    auto deliver = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(rig.queue->process(0));
            --queued;
        }
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* first;
        const char* second;
    } steps[] = {
        {"92 queued, one delivered leaves 91", [&] { fill(92), deliver(1); }, "s1 ", "s1 "},
        {"down to 85: nothing", [&] { deliver(6); }, "", ""},
        {"84 left: normal again for the first", [&] { deliver(1); }, "s0 ", ""},
        {"down to 41: nothing for the second", [&] { deliver(43); }, "", ""},
        {"39 left", [&] { deliver(2); }, "", "s0 "},
        {"full, a plain refused, one delivery",
         [&] {
             fill(100);
             EXPECT_THROW(rig.post(-1, false), zu::vor::exception::BoundExceeded2);
             deliver(1);
         },
         "s2 ", "s2 "},
        {"overflowing again reports nothing",
         [&] {
             fill(100);
             EXPECT_THROW(rig.post(-1, false), zu::vor::exception::BoundExceeded2);
             deliver(1);
         },
         "", ""},
        {"never from 2 to 1: down to 85", [&] { deliver(99 - 85); }, "", ""},
        {"84 left", [&] { deliver(1); }, "s0 ", ""},
        {"a critical forced into the full queue overflows too",
         [&] {
             fill(100);
             rig.post(-2, true);
             ++queued;
             deliver(1);
         },
         "s2 ", ""}, // the second is still overflown: it never went below its low mark
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(s.first, first.take());
        EXPECT_EQ(s.second, second.take());
    }
    EXPECT_EQ(rig.queue->getID(), first.lastQueue);
    factory.unregisterStateReceiver(rig.queue->getID(), first);
    factory.unregisterStateReceiver(rig.queue->getID(), second);
    factory.unregisterStateReceiver(999, second);
    rig.drain();
    EXPECT_EQ("", first.take() + second.take());
}

TEST_F(QueueTest, StateReceiverRecordsPerRegistrationAndUnboundedQueues) {
    StateRecorder told;
    {
        Rig rig(factory, 10);
        // Registered twice: told twice; removing it once leaves one record.
        factory.registerStateReceiver(rig.queue->getID(), told, 0.5, 0.1);
        factory.registerStateReceiver(rig.queue->getID(), told, 0.5, 0.1);
        for (int i = 0; i < 7; ++i) {
            rig.post(i, true);
        }
        rig.queue->process(0);
        EXPECT_EQ("s1 s1 ", told.take());
        factory.unregisterStateReceiver(rig.queue->getID(), told);
        rig.drain();
        EXPECT_EQ("s0 ", told.take());
        factory.unregisterStateReceiver(rig.queue->getID(), told);
    }
    {
        // Low clamps at 0 (high 5, 6 to subtract): the queue never counts as normal again.
        Rig rig(factory, 10);
        factory.registerStateReceiver(rig.queue->getID(), told, 0.5, 0.6);
        for (int i = 0; i < 7; ++i) {
            rig.post(i, true);
        }
        rig.drain();
        EXPECT_EQ("s1 ", told.take());
        factory.unregisterStateReceiver(rig.queue->getID(), told);
    }
    {
        // Unbounded: never told, even after a growth that would overflow any bound.
        Rig rig(factory, -1);
        factory.registerStateReceiver(rig.queue->getID(), told, 0.9, 0.05);
        for (int i = 0; i < 500; ++i) {
            rig.post(i, false);
        }
        rig.drain();
        EXPECT_EQ("", told.take());
        // A bound set later keeps the thresholds of the earlier registration (-1: none).
        rig.queue->setMaxSize(2);
        rig.post(1, false);
        rig.post(2, false);
        EXPECT_THROW(rig.post(3, false), zu::vor::exception::BoundExceeded2);
        rig.drain();
        EXPECT_EQ("s2 ", told.take());
        factory.unregisterStateReceiver(rig.queue->getID(), told);
    }
}

TEST_F(QueueTest, ProcessWithATimeOutOnAnEmptyQueue) {
    Rig rig(factory, -1);
    EXPECT_TRUE(rig.queue->isEmpty());
    EXPECT_FALSE(rig.queue->process(0));
    EXPECT_FALSE(rig.queue->process(1));
    rig.post(1, false);
    EXPECT_FALSE(rig.queue->isEmpty());
    EXPECT_TRUE(rig.queue->process(0xFFFFFFFFu));
    EXPECT_TRUE(rig.queue->isEmpty());
}

TEST_F(QueueTest, ReleaseAnswersEverythingWithNull) {
    IProcessor* queue = factory.newQueue(true, -1);
    IProcessor* answerQueue = factory.newQueue(true, -1);
    Recorder target, answers;
    const unsigned int targetID = factory.registerReceiver(queue->getID(), &target);
    const unsigned int answersID = factory.registerReceiver(answerQueue->getID(), &answers);
    IPoster* responding = factory.newPoster(targetID, answersID);
    const Plain m(0, 1);
    responding->post(&m);
    responding->post(&m);
    queue->release();
    responding->post(&m); // to a released queue: no exception, answered with null at once
    while (answerQueue->process(0)) {
    }
    EXPECT_TRUE(target.seen().empty());
    EXPECT_EQ((std::vector<int>{k_null, k_null, k_null}), answers.seen());
    responding->release();
    factory.unregisterReceiver(targetID);
    factory.unregisterReceiver(answersID);
    answerQueue->release();
}

TEST_F(QueueTest, UnregisteredWhileQueuedIsNotCalledAndAnsweredWithNull) {
    Rig rig(factory, -1);
    Recorder late;
    const unsigned int lateID = factory.registerReceiver(rig.queue->getID(), &late);
    IPoster* toLate = factory.newPoster(lateID, rig.answersID);
    rig.post(1, false, toLate);
    factory.unregisterReceiver(lateID);
    rig.drain();
    EXPECT_TRUE(late.seen().empty());
    EXPECT_EQ((std::vector<int>{k_null}), rig.answers.seen());
    toLate->release();
}

TEST_F(QueueTest, AReceiverPostingToItsOwnQueueQueuesBehind) {
    Rig rig(factory, -1);
    bool again = true;
    rig.target.respond = [&](const IMessage*) -> IMessage* {
        if (again) {
            again = false;
            rig.post(9, false);
        }
        return nullptr;
    };
    rig.post(1, false);
    rig.post(2, false);
    rig.drain();
    EXPECT_EQ((std::vector<int>{1, 2, 9}), rig.target.seen());
}

// What receive or doResponse throws stays in the delivery: reported, the source answered with
// null once, the state receivers updated as for a null response, and the queue goes on.
TEST_F(QueueTest, ThrowingReceiverIsReportedAndTheQueueGoesOn) {
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    Rig rig(factory, 2);
    StateRecorder told;
    factory.registerStateReceiver(rig.queue->getID(), told, 0.5, 0.5);
    int call = 0;
    rig.target.respond = [&](const IMessage*) -> IMessage* {
        ++call;
        if (call == 1) {
            throw std::runtime_error("receiver failed");
        }
        if (call == 2) {
            throw 7;
        }
        return new Critical(0, 100 + call);
    };
    rig.post(1, false, rig.responding);
    rig.post(2, false, rig.responding);
    EXPECT_THROW(rig.post(3, false), zu::vor::exception::BoundExceeded2); // overflow flag set
    EXPECT_NO_THROW(rig.queue->process(0));
    EXPECT_EQ("s2 ", told.take()); // the failed delivery still updated the states
    EXPECT_NO_THROW(rig.queue->process(0));
    rig.drain(); // the two null answers
    rig.post(3, false, rig.responding);
    rig.drain();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), rig.target.seen());
    EXPECT_EQ((std::vector<int>{k_null, k_null, 103}), rig.answers.seen());
    const std::string text = console.take();
    EXPECT_NE(std::string::npos, text.find("zu/kestro/message/Queue("));
    EXPECT_NE(std::string::npos, text.find("Description: receiver failed"));
    EXPECT_NE(std::string::npos,
              text.find("DebugString: Unexpected exception of unknown type caught in a message delivery"));
    factory.unregisterStateReceiver(rig.queue->getID(), told);
}

TEST_F(QueueTest, ThrowingAnswerIsNotAnsweredAgain) {
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    Rig rig(factory, -1);
    // The answers go to a full queue that refuses the plain response: the responding poster's
    // doResponse throws after it has been called, and must not be given a null as well.
    IProcessor* full = factory.newQueue(true, 1);
    Recorder fullReceiver;
    const unsigned int fullID = factory.registerReceiver(full->getID(), &fullReceiver);
    IPoster* toFull = factory.newPoster(fullID);
    IPoster* responding = factory.newPoster(rig.targetID, fullID);
    rig.post(1, false, toFull);
    rig.target.respond = [](const IMessage*) -> IMessage* { return new Plain(0, 55); };
    rig.post(2, false, responding);
    EXPECT_NO_THROW(rig.drain());
    while (full->process(0)) {
    }
    EXPECT_EQ((std::vector<int>{1}), fullReceiver.seen());
    EXPECT_NE(std::string::npos, console.take().find("Message queue"));
    toFull->release();
    responding->release();
    factory.unregisterReceiver(fullID);
    full->release();
}

} // namespace

// The last entry can hold the last reference on a record whose receiver is unregistered and whose
// poster is gone: releasing the queue then drops the queue's last record while it empties itself.
TEST_F(QueueTest, ReleaseWhoseLastEntryHoldsTheLastRecord) {
    IProcessor* queue = factory.newQueue(true, -1);
    Recorder target;
    const unsigned int targetID = factory.registerReceiver(queue->getID(), &target);
    IPoster* replacing = factory.newReplacingPoster(targetID);
    replacing->post(nullptr);
    factory.unregisterReceiver(targetID);
    replacing->release();
    queue->release();
    EXPECT_TRUE(target.seen().empty());
}
