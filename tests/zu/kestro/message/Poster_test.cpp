/*
 * Runs posters against a real queue on the test's own thread: a post only queues, and receivers
 * run when drain calls process, so copies, refusals and replacement can be checked before
 * delivery. The fixture registers two recorders on one queue bounded at 2, so a third plain
 * message is refused. Tests release the posters they make; the fixture then takes down the
 * receivers and the queue. The last test adds producer tasks, with the test thread as the one
 * consumer.
 */
#include "zu/kestro/message/Poster.h"

#include "MessageTestSupport.h"
#include "zu/kestro/message/ReplacingPoster.h"
#include "zu/kestro/message/RespondingPoster.h"
#include "zu/vor/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace msgtest;

namespace {

class PosterTest : public FactoryTest {
protected:
    PosterTest() {
        // The counts are static and outlive a test, so they are zeroed before this one makes a
        // message.
        Counted::live = 0;
        Counted::copies = 0;
        queue = factory.newQueue(true, 2);
        targetID = factory.registerReceiver(queue->getID(), &target);
        answersID = factory.registerReceiver(queue->getID(), &answers);
    }
    ~PosterTest() override {
        factory.unregisterReceiver(targetID);
        factory.unregisterReceiver(answersID);
        queue->release();
    }
    void drain() {
        // process(0) returns false once nothing is queued. Entries that a receiver adds during the
        // loop are delivered too.
        while (queue->process(0)) {
        }
    }
    IPoster2* second(IPoster* p) {
        // Neither cast is checked for null, so p has to be a poster that answers 710.
        return dynamic_cast<IPoster2*>(dynamic_cast<zu::kestro::IGetInterface*>(p)->getInterface(710));
    }
    IProcessor* queue;
    Recorder target, answers;
    unsigned int targetID, answersID;
};

TEST_F(PosterTest, PostCopiesAndSurrenderMoves) {
    IPoster* poster = factory.newPoster(targetID);
    std::vector<std::uint32_t> seen;
    target.respond = [&](const IMessage* m) -> IMessage* {
        seen.push_back(m->what());
        return nullptr;
    };
    {
        Counted* mine = new Counted(1);
        poster->post(mine);
        delete mine; // the queue holds its own copy
    }
    EXPECT_EQ(1, Counted::copies);
    MessagePtr surrendered(new Counted(2));
    second(poster)->surrenderAndPost(surrendered);
    EXPECT_FALSE(surrendered);
    EXPECT_EQ(1, Counted::copies); // not copied
    // Refused by the full queue: the pointer is empty all the same, the message deleted.
    MessagePtr refused(new Counted(3));
    EXPECT_THROW(second(poster)->surrenderAndPost(refused), zu::vor::exception::BoundExceeded2);
    EXPECT_FALSE(refused);
    // The queued copy of 1 and message 2 itself are left; 3 is gone.
    EXPECT_EQ(2, Counted::live);
    drain();
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2}), seen);
    EXPECT_EQ(0, Counted::live);
    poster->release();
}

TEST_F(PosterTest, ReleasedPosterLivesUntilItsMessagesAreDelivered) {
    IPoster* poster = factory.newPoster(targetID);
    target.respond = [](const IMessage*) -> IMessage* { return new Counted(9); };
    const Plain m(0, 1);
    poster->post(&m);
    poster->post(&m);
    poster->release(); // both still delivered; the responses deleted by the base
    drain();
    EXPECT_EQ((std::vector<int>{1, 1}), target.seen());
    EXPECT_EQ(0, Counted::live);
}

TEST_F(PosterTest, RespondingPosterForwardsEachResponse) {
    IPoster* poster = factory.newPoster(targetID, answersID);
    int call = 0;
    // The first answer is queued behind the second post, so 77 arrives before the null, which is
    // forwarded too and recorded as k_null.
    target.respond = [&](const IMessage*) -> IMessage* {
        return ++call == 1 ? static_cast<IMessage*>(new Critical(0, 77)) : nullptr;
    };
    const Plain m(0, 1);
    poster->post(&m);
    poster->post(&m);
    drain();
    EXPECT_EQ((std::vector<int>{77, k_null}), answers.seen());
    poster->release();
}

TEST_F(PosterTest, ReplacingPosterDeliversOnlyTheNewest) {
    IPoster* poster = factory.newReplacingPoster(targetID);
    for (int i = 1; i <= 3; ++i) {
        const Plain m(0, i);
        poster->post(&m);
    }
    drain();
    EXPECT_EQ((std::vector<int>{3}), target.seen());
    // A post while the receiver runs queues a new entry; the full queue never refuses it.
    IPoster* filler = factory.newPoster(answersID);
    bool again = true;
    // Runs its posts once, while 4 is delivered: two fillers take both places, 5 evicts one of
    // them, and 6 replaces 5 in its entry. So the target sees 4 then 6, and answers sees a single
    // 0. Without the flag, delivering 6 would post again.
    target.respond = [&](const IMessage*) -> IMessage* {
        if (again) {
            again = false;
            const Plain f(0, 0);
            filler->post(&f);
            filler->post(&f); // the queue is full now
            const Plain m(0, 5);
            poster->post(&m); // its entry evicts one filler
            const Plain n(0, 6);
            poster->post(&n);
        }
        return nullptr;
    };
    const Plain m(0, 4);
    poster->post(&m);
    drain();
    EXPECT_EQ((std::vector<int>{3, 4, 6}), target.seen());
    EXPECT_EQ((std::vector<int>{0}), answers.seen());
    poster->post(nullptr);
    drain();
    EXPECT_EQ(k_null, target.seen().back());
    filler->release();
    poster->release();
}

TEST_F(PosterTest, ReplacingPosterAfterItsReceiverIsGone) {
    Recorder gone;
    const unsigned int goneID = factory.registerReceiver(queue->getID(), &gone);
    IPoster* poster = factory.newReplacingPoster(goneID);
    const Plain m(0, 1);
    poster->post(&m);
    factory.unregisterReceiver(goneID);
    poster->post(&m); // only replaces the pending copy
    drain();
    EXPECT_TRUE(gone.seen().empty());
    poster->release(); // deletes the pending copy (a leak otherwise)
}

// Producers on tasks of their own, each through its own poster and one shared: every message
// arrives once, and each producer's messages in the order posted.
TEST_F(PosterTest, ConcurrentPostersLoseAndDoubleNothing) {
    constexpr int k_producers = 4;
    constexpr int k_each = 2000;
    // With a bound, producers that outrun the consumer would have posts refused.
    queue->setMaxSize(-1);
    IPoster* shared = factory.newPoster(targetID);
    std::atomic<int> started{0};
    std::vector<std::unique_ptr<Task>> tasks;
    for (int p = 0; p < k_producers; ++p) {
        // p is captured by value because the loop changes it while earlier tasks may still run.
        tasks.emplace_back(new Task([&, p] {
            IPoster* own = factory.newPoster(targetID);
            started.fetch_add(1);
            for (int i = 0; i < k_each; ++i) {
                // The payload carries producer and index: producer 2 at index 5 sends 4005, which
                // 4005 / 2000 and 4005 % 2000 turn back into 2 and 5. Switching posters on every
                // message checks that the order holds across both.
                const Plain m(0, p * k_each + i);
                (i % 2 == 0 ? own : shared)->post(&m);
            }
            own->release();
        }));
    }
    std::size_t delivered = 0;
    const bool allArrived = vxsupport::eventually([&] {
        while (queue->process(0)) {
            ++delivered;
        }
        return delivered >= static_cast<std::size_t>(k_producers * k_each);
    });
    ASSERT_TRUE(allArrived) << delivered;
    for (auto& t : tasks) {
        ASSERT_TRUE(t->finished());
    }
    // A doubled message could still be queued once the count is reached; delivering it here makes
    // the size check fail.
    drain();
    const std::vector<int> seen = target.seen();
    ASSERT_EQ(static_cast<std::size_t>(k_producers * k_each), seen.size());
    std::vector<int> next(k_producers, 0);
    for (int v : seen) {
        const int p = v / k_each;
        const int i = v % k_each;
        ASSERT_EQ(next[p], i) << "producer " << p;
        ++next[p];
    }
    shared->release();
}

} // namespace
