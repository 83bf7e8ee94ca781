/*
 * Joins fake end points to a tag's input item and checks which streams it captures, whether it
 * activates the source, and what quality the tag shows. The fakes write their calls to a CallLog,
 * which the tests compare with the expected calls, while published messages reach a reader joined
 * to the output item once pump has run the posted work. The last test fixes the virtual table
 * layout of the interface and of the VarData item.
 */
#include "zu/monads/tag/InputDataItem.h"

#include "TagMonadTestSupport.h"

#include "support/ExpectSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tagtest;
using namespace zu::monads::tag;
using testsupport::ExpectSlots;
using testsupport::VirtualSlot;
using Calls = std::vector<std::string>;
using zu::kestro::StreamBaseType;

// What the input item does with each kind of source joined to it.
TEST_F(TagTest, InputItemTakesOnlyTimedStreamsOfItsTypeAndActivatesTheSource) {
    testsupport::CallLog log;
    // All three fakes log under the same name, so one expected activation text serves whichever
    // source a case joins.
    testsupport::FakeEndPoint<double, true> timed("source", log);
    testsupport::FakeEndPoint<double, false> untimed("source", log);
    testsupport::FakeEndPoint<bool, true> otherType("source", log);
    struct Case {
        const char* name;
        IDataItem* source;
        // Off scan changes only the activation call: the stream is still captured and the quality
        // is still 0x40.
        bool onScan;
        bool readable;
        const char* activation;
        // 0x40 goes with a captured readable stream. A source whose stream is untimed or of
        // another type leaves the 8 that the tag also shows with nothing joined, although that
        // source is activated all the same.
        std::uint32_t quality; // without the source's sink side
    };
    const Case cases[] = {
        {"timed double", &timed, true, true, "source.activate", 0x40},
        {"off scan", &timed, false, true, "source.deactivate", 0x40},
        {"untimed", &untimed, true, false, "source.activate", 8},
        {"another type", &otherType, true, false, "source.activate", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagPtr tag = make(QrxTag({{Id(105), VarData(c.onScan)}}));
        IDataItem* input = tag->getInputItem()->getDataItem();
        // The log is shared by all cases and making the tag comes first, so it is emptied here to
        // leave only the calls caused by the join.
        log.clear();
        Join(c.source, input);
        EXPECT_EQ(c.readable, tag->getInputItem()->hasReadableStream());
        const Calls names = log.names(); // a readable is then asked for the value and quality
        // Counted instead of comparing the whole list, because a captured readable adds read calls
        // that the other sources do not get.
        EXPECT_EQ(1, std::count(names.begin(), names.end(), c.activation));
        EXPECT_EQ(c.quality, qualityOf(*tag));
        Unjoin(c.source, input);
        EXPECT_EQ(8u, qualityOf(*tag));
        EXPECT_EQ(0, pump());
    }
}

TEST_F(TagTest, InputItemRefusesARequestInput) {
    TagPtr tag = make(QrxTag());
    IDataItem* input = tag->getInputItem()->getDataItem();
    testsupport::CallLog log;
    testsupport::FakeEndPoint<double, true> source("source", log);
    // The refusal comes before the source is touched: null is returned, the log stays empty and
    // the quality remains 8.
    EXPECT_EQ(nullptr, input->connectRequestInput(&source));
    EXPECT_FALSE(tag->getInputItem()->hasReadableStream());
    EXPECT_EQ(nullptr, tag->getInputItem()->getSourceTimeGroup());
    EXPECT_TRUE(log.calls.empty()); // nothing asked, nothing activated
    EXPECT_EQ(8u, qualityOf(*tag));
}

TEST_F(TagTest, InputItemDisconnectsPublishWhenBothSidesAreGone) {
    TagPtr tag = make(QrxTag());
    ItemPtr output = outputOf(*tag);
    testsupport::CallLog log;
    testsupport::FakeEndPoint<double, true> source("source", log);
    testsupport::FakeEndPoint<double, true> sourceSink("sourceSink", log);
    testsupport::FakeEndPoint<double, true> reader("reader", log);
    Join(output.get(), &reader);
    // Runs what joining the reader posted. Whatever reaches the reader up to the end of the wiring
    // is cleared below, so that only messages from the disconnects are counted.
    pump();
    IDataItem* input = tag->getInputItem()->getDataItem();
    // The two directions are joined separately: source feeds the input item, and sourceSink takes
    // what the input item writes back. Each can then be removed by itself.
    Join(&source, input);
    Join(input, &sourceSink);
    reader.received.clear();
    Unjoin(&source, input); // the sink side is still there: a source, no value
    EXPECT_TRUE(reader.received.empty());
    Unjoin(input, &sourceSink); // now no source
    ASSERT_EQ(1u, reader.received.size());
    // The single message is an escape with command 2 carrying the quality 8, the same number
    // qualityOf gives for a tag without a source.
    EXPECT_EQ(2u, reader.received[0].command);
    EXPECT_EQ(8u, reader.received[0].payload.getUInt64Value());
    // The reader is declared after the tag and its output and so is destroyed before them. It has
    // to be unjoined, and the posted work run, while it still exists.
    Unjoin(output.get(), &reader);
    pump();
    reader.received.clear();
}

TEST_F(TagTest, WhileRewiringTheInputItemNeitherActivatesNorPublishes) {
    TagPtr tag = make(QrxTag());
    IDataItem* input = tag->getInputItem()->getDataItem();
    testsupport::CallLog log;
    testsupport::FakeEndPoint<double, true> source("source", log);
    // The rewiring flag reaches the item as an escape written to its own sink side. It must be set
    // before the join, since the activation it holds back would happen during the join.
    dynamic_cast<zu::kestro::ITimeWritable<double>*>(input->getSink()->getWritable())
        ->writeEscape(static_cast<Command>(StreamBaseType::k_EscapeRewiring), VarData(true), AbsTime(0));
    Join(&source, input);
    EXPECT_TRUE(tag->getInputItem()->hasReadableStream()); // captured all the same
    // The full list is compared here: the source is connected and asked for its readable, but
    // neither activated nor read.
    EXPECT_EQ((Calls{"source.connectOutput", "source.getReadable"}), log.names());
    EXPECT_EQ(0x40u, qualityOf(*tag));
    Unjoin(&source, input);
}

// Destructors take two slots each and have no member pointer: they show as gaps.
TEST(InputDataItemContract, SlotOrder) {

    using J = IInputDataItem;
    using E = InputDataItem<VarData>;
    // Each number is a position in the table of the class named in the member pointer, so release
    // is 12 through the interface but 9 through the concrete class. Adding, removing or moving a
    // virtual method shifts those after it and fails this test, which protects callers that depend
    // on the layout.
    ExpectSlots("IInputDataItem",
                {{"newBreak", VirtualSlot(&J::newBreak), 3},
                 {"getEscape", VirtualSlot(&J::getEscape), 8},
                 {"getSourceTimeGroup", VirtualSlot(&J::getSourceTimeGroup), 9},
                 {"getDataItem", VirtualSlot(&J::getDataItem), 10},
                 {"setActive", VirtualSlot(&J::setActive), 11},
                 {"release", VirtualSlot(&J::release), 12},
                 {"hasReadableStream", VirtualSlot(&J::hasReadableStream), 13},
                 {"hasWritableStream", VirtualSlot(&J::hasWritableStream), 14},
                 {"writeValueFromCacheToSource", VirtualSlot(&J::writeValueFromCacheToSource), 15}});
    // newValue and getValue are overloaded in this class, so a cast to the exact signature picks
    // the one whose slot is meant.
    ExpectSlots("InputDataItem<VarData>",
                {{"release", VirtualSlot(&E::release), 9},
                 {"getWritable", VirtualSlot(&E::getWritable), 12},
                 {"onTimeGroupChange", VirtualSlot(&E::onTimeGroupChange), 13},
                 {"write", VirtualSlot(&E::write), 14},
                 {"writeBreak", VirtualSlot(&E::writeBreak), 15},
                 {"writeEscape", VirtualSlot(&E::writeEscape), 16},
                 {"getReadable", VirtualSlot(&E::getReadable), 17},
                 {"read", VirtualSlot(&E::read), 18},
                 {"readEscape", VirtualSlot(&E::readEscape), 19},
                 {"newValue",
                  VirtualSlot(static_cast<void (E::*)(const VarData&, const AbsTime&)>(&E::newValue)), 20},
                 {"newBreak", VirtualSlot(&E::newBreak), 21},
                 {"newEscape", VirtualSlot(&E::newEscape), 22},
                 {"getValue", VirtualSlot(static_cast<bool (E::*)(VarData&, AbsTime&)>(&E::getValue)), 23},
                 {"getEscape", VirtualSlot(&E::getEscape), 24},
                 {"getSourceTimeGroup", VirtualSlot(&E::getSourceTimeGroup), 25},
                 {"getDataItem", VirtualSlot(&E::getDataItem), 26},
                 {"setActive", VirtualSlot(&E::setActive), 27},
                 {"hasReadableStream", VirtualSlot(&E::hasReadableStream), 28},
                 {"hasWritableStream", VirtualSlot(&E::hasWritableStream), 29},
                 {"writeValueFromCacheToSource", VirtualSlot(&E::writeValueFromCacheToSource), 30}});
}

} // namespace
