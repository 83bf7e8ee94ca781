#include "zu/kestro/message/QueuedMessage.h"

#include "MessageTestSupport.h"
#include "zu/kestro/message/Poster.h"
#include "zu/kestro/message/Queue.h"
#include "zu/kestro/message/ReceiverRecord.h"

#include <gtest/gtest.h>

using namespace msgtest;

namespace {

class QueuedMessageTest : public FactoryTest {};

// An entry keeps its source and record alive; assignment copies the message and moves the
// references from the old source to the new one. Released sources and an unregistered record
// that outlive their last entry would show as leaks, early deletes as use after free.
TEST_F(QueuedMessageTest, AssignmentCopiesTheMessageAndMovesTheReferences) {
    Counted::live = 0;
    Counted::copies = 0;
    IProcessor* processor = factory.newQueue(true, -1);
    Recorder r;
    auto* record = new ReceiverRecord(dynamic_cast<Queue*>(processor), &r);
    auto* first = new Poster(record);
    auto* second = new Poster(record);
    {
        QueuedMessage a(first, record, new Counted(1));
        QueuedMessage b(second, record, new Counted(2));
        QueuedMessage none(nullptr, nullptr, nullptr);
        first->release();  // a still names it
        second->release(); // b still names it
        record->unregister();
        b = a; // second goes now, first is named twice
        EXPECT_EQ(1, Counted::copies);
        EXPECT_EQ(2, Counted::live);
        ASSERT_NE(nullptr, b.get());
        EXPECT_EQ(1u, b.get()->what());
        QueuedMessage& self = b; // a plain self-assignment is a compiler warning
        b = self;
        EXPECT_EQ(1u, b.get()->what());
        none = a;
        EXPECT_EQ(3, Counted::live);
        QueuedMessage taken(a, QueuedMessage::TakeMessage());
        EXPECT_EQ(nullptr, a.get());
        EXPECT_EQ(1u, taken.get()->what());
        EXPECT_EQ(2, Counted::copies);
    }
    EXPECT_EQ(0, Counted::live);
    processor->release(); // the record is gone, so the queue goes at once
}

} // namespace
