/*
 * Drives a tag's output item from both of its sides with fake end points and checks what comes out
 * at the other. Connecting and disconnecting posts a message, and the tag asks its connection to
 * follow when pump delivers it. Escapes, breaks and time group questions cross the tag directly:
 * from the source through the input item to the reader, and from the writer to the source's sink,
 * with the tag's own quality, status and attributes mixed in or answered on the way. The last
 * tests cover the release of items and the order of the virtual methods.
 */
#include "zu/monads/tag/OutputDataItem.h"

#include "TagMonadTestSupport.h"

#include "support/ExpectSlots.h"
#include "support/wiring/LoggingGroup.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tagtest;
using namespace zu::monads::tag;
using testsupport::ExpectSlots;
using testsupport::VirtualSlot;
using Node = testsupport::FakeEndPoint<double, true>;
using Calls = std::vector<std::string>;
using Writable = zu::kestro::ITimeWritable<double>;
using zu::kestro::StreamBaseType;

// Reaches the item through its own sink face, so no end point has to be joined first. The item
// must be one whose writable takes doubles with a time, since the cast asks for exactly that.
void WriteEscape(IDataItem* item, std::uint32_t command, const VarData& payload,
                 const AbsTime& time = AbsTime(0)) {
    dynamic_cast<Writable*>(item->getSink()->getWritable())
        ->writeEscape(static_cast<Command>(command), payload, time);
}

// The connect table of the output item, in each mode: each operation posts its message (and the
// tag then asks the connection), unless the tag connects up front or the item is being rewired.
// The streams are captured all the same.
TEST_F(TagTest, OutputItemConnectsAndDisconnectsByMode) {
    const char* const modes[] = {"normal", "rewiring", "up front"};
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        const std::string m = mode;
        TagPtr tag = make(m == "up front" ? QrxTag({{Id(103), Code(k_UpFrontCode)}}) : QrxTag());
        ItemPtr output = outputOf(*tag);
        IOutputDataItem& item = *tag->getOutputItem();
        if (m == "rewiring") {
            WriteEscape(output.get(), StreamBaseType::k_EscapeRewiring, VarData(true));
        }
        testsupport::CallLog log;
        Node reader("reader", log);
        Node writer("writer", log);
        // One row of the table. The rows run in order on the same item, so the expected flags are
        // the state after all the rows so far: after connectInput both are true, because the
        // reader of the first rows is still there.
        struct Step {
            const char* name;
            std::function<void()> run;
            const char* asked; // what the tag asks the connection in the normal mode
            bool writable;     // the item's stream pointers afterwards
            bool readable;
        };
        // The tag asks for the opposite side: a reader joined to the output leads to connectInput,
        // a writer to connectOutput. The two request forms are not alike: connectRequestOutput
        // ends in a plain connectInput, while connectRequestInput is passed on as
        // connectRequestOutput.
        const Step steps[] = {
            {"connectOutput", [&] { Join(output.get(), &reader); }, "connectInput", true, false},
            {"connectRequestOutput",
             [&] { reader.connectRequestInput(output->connectRequestOutput(&reader)); }, "connectInput", true,
             false},
            {"connectInput", [&] { Join(&writer, output.get()); }, "connectOutput", true, true},
            {"connectRequestInput", [&] { output->connectRequestInput(&writer); }, "connectRequestOutput",
             true, true},
            {"disconnectOutput", [&] { output->disconnectOutput(); }, "disconnectInput", false, true},
            {"disconnectInput", [&] { output->disconnectInput(); }, "disconnectOutput", false, false},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Cleared per step, so back() below names a call of this step.
            connect.log.calls.clear();
            step.run();
            // Checked before pump: the streams are captured during the call itself and do not wait
            // for the message.
            EXPECT_EQ(item.hasWritableStream(), step.writable);
            EXPECT_EQ(item.hasReadableStream(), step.readable);
            if (m == "normal") {
                EXPECT_EQ(1, pump());
                ASSERT_FALSE(connect.log.calls.empty());
                EXPECT_EQ(step.asked, connect.log.calls.back());
            } else {
                EXPECT_EQ(0, pump());
                EXPECT_TRUE(connect.log.calls.empty());
            }
        }
        if (m == "rewiring") {
            // Escape 4 with false gives the notifications back.
            WriteEscape(output.get(), StreamBaseType::k_EscapeRewiring, VarData(false));
            Join(output.get(), &reader);
            EXPECT_EQ(1, pump());
            Unjoin(output.get(), &reader);
            // Delivers the disconnect while the tag and the item still exist.
            pump();
        }
    }
}

// The tag holds a timed double, so an end point has to match in both respects: the first has the
// type but no time, the second the time but another type. Neither stream is captured.
TEST_F(TagTest, OutputItemOnlyTakesTimedStreamsOfItsType) {
    TagPtr tag = make(V2({{Id(104), VarData(0.0)}}));
    ItemPtr output = outputOf(*tag);
    testsupport::CallLog log;
    testsupport::FakeEndPoint<double, false> untimed("untimed", log);
    testsupport::FakeEndPoint<VarData, true> otherType("other", log);
    Join(output.get(), &untimed);
    EXPECT_FALSE(tag->getOutputItem()->hasWritableStream());
    Join(&otherType, output.get());
    EXPECT_FALSE(tag->getOutputItem()->hasReadableStream());
    Unjoin(output.get(), &untimed);
    Unjoin(&otherType, output.get());
}

// Escape routes through a source tag whose input item is joined directly to a fake source (for
// values coming in) and a fake source sink (for what goes back), and whose output item has a
// reader and a writer.
class TagEscapesTest : public TagTest {
protected:
    // The members are initialised in the order they are declared below, which is why tag stands
    // before output and log before the nodes. Joining leaves messages and possibly first values
    // behind; pump and the two clears remove them, so a test sees its own traffic.
    TagEscapesTest()
        : tag(make(QrxTag())), output(outputOf(*tag)), source("source", log), sourceSink("sourceSink", log),
          reader("reader", log), writer("writer", log) {
        IDataItem* input = tag->getInputItem()->getDataItem();
        Join(&source, input);
        Join(input, &sourceSink);
        Join(output.get(), &reader);
        Join(&writer, output.get());
        pump(); // nothing left to connect
        reader.received.clear();
        sourceSink.received.clear();
    }
    // Before the check for live values: nothing of the tag or the fakes' copies stays.
    void TearDown() override {
        // The joins go first, then the item, then the tag that made it; the last pump handles
        // messages still queued.
        IDataItem* input = tag->getInputItem()->getDataItem();
        Unjoin(&source, input);
        Unjoin(input, &sourceSink);
        Unjoin(output.get(), &reader);
        Unjoin(&writer, output.get());
        output.reset();
        tag.reset();
        pump();
        // The nodes are members and outlive TearDown, so the payload copies they recorded must be
        // dropped before the base class checks for live values.
        for (Node* node : {&source, &sourceSink, &reader, &writer}) {
            node->received.clear();
            node->escapes.clear();
        }
        TagTest::TearDown();
    }
    // Turns the received calls into text such as writeEscape(7,w:b). The time is left out, so
    // tests that care about it look at received.
    std::vector<std::string> ops(const Node& node) const {
        std::vector<std::string> out;
        for (const auto& r : node.received) {
            out.push_back(r.op + "(" + std::to_string(r.command) + "," + Show(r.payload) + ")");
        }
        return out;
    }

    TagPtr tag;
    ItemPtr output;
    testsupport::CallLog log;
    Node source;
    Node sourceSink;
    Node reader;
    Node writer;
};

TEST_F(TagEscapesTest, FromTheSourceToTheQualityOrTheReader) {
    VarData quality64;
    quality64.setUInt64((std::uint64_t{1} << 32) | 0x44);
    struct Case {
        std::uint32_t command;
        VarData payload;
        Calls reader;
    };
    // Both quality forms reach the reader as command 2, while status, attributes and 7 keep their
    // command and payload. The rewiring escape stops inside the tag.
    const Case cases[] = {
        // 72 is 0x48: the source's 0x40 is cleared, the tag's own 0x40 (no value yet) added.
        {StreamBaseType::k_EscapeQuality, VarData(72.0), {"writeEscape(2,code 0x11)"}},
        {StreamBaseType::k_EscapeQuality64, quality64, {"writeEscape(2,code 0x11)"}},
        {StreamBaseType::k_EscapeStatus, VarData(5.0), {"writeEscape(3,d:5)"}},
        {StreamBaseType::k_EscapeAttributes, VarData(u"a"), {"writeEscape(1,w:a)"}},
        {7, VarData(u"b"), {"writeEscape(7,w:b)"}},
        {StreamBaseType::k_EscapeRewiring, VarData(false), {}},
    };
    // Expected bits for the two quality rows. With 0x44 the source's 0x40 goes and the tag's
    // comes, which leaves 0x44 again, and bit 32 survives. The 0x08 of the row before is gone: a
    // new source quality replaces the old one.
    const std::uint64_t published[] = {0x48, (std::uint64_t{1} << 32) | 0x44};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        reader.received.clear();
        source.pushEscape(static_cast<Command>(c.command), c.payload, AbsTime(3.0));
        EXPECT_EQ(c.reader, ops(reader));
        if (c.command == StreamBaseType::k_EscapeQuality || c.command == StreamBaseType::k_EscapeQuality64) {
            ASSERT_EQ(1u, reader.received.size());
            EXPECT_EQ(published[c.command == StreamBaseType::k_EscapeQuality ? 0 : 1],
                      reader.received[0].payload.getUInt64Value());
            // A quality is published by the tag itself, with AbsTime::min instead of the 3.0 that
            // the source sent.
            EXPECT_EQ(AbsTime::min, reader.received[0].time);
        }
        if (c.command == StreamBaseType::k_EscapeAttributes) {
            EXPECT_EQ(AbsTime(3.0), reader.received[0].time); // handed on unchanged
        }
    }
    EXPECT_TRUE(ops(sourceSink).empty());

    // A break clears the value and goes to the reader.
    reader.received.clear();
    source.pushBreak(AbsTime(4.0));
    EXPECT_EQ((Calls{"writeBreak(0,null)"}), ops(reader));
}

// The escape is kept by the input item and not handed on. Its effect shows when the source is
// rejoined: the three logged calls are all that happens, so the stream is fetched again without
// anything following from it.
TEST_F(TagEscapesTest, SourceEscapeFourOnlySetsTheInputItemsRewiring) {
    source.pushEscape(static_cast<Command>(StreamBaseType::k_EscapeRewiring), VarData(true));
    EXPECT_TRUE(reader.received.empty());
    log.clear();
    IDataItem* input = tag->getInputItem()->getDataItem();
    Unjoin(&source, input);
    Join(&source, input);
    EXPECT_EQ((Calls{"source.disconnectOutput", "source.connectOutput", "source.getReadable"}), log.names());
    EXPECT_TRUE(reader.received.empty()); // neither activated nor published
    EXPECT_EQ(0, pump());
}

// Towards the source the payload is not reworked: the quality goes out as command 0 with its value
// 1, unlike the way in, where the tag publishes its own. The rewiring escape ends in the output
// item, so three calls arrive, and received[1] is escape 9 and received[2] the break.
TEST_F(TagEscapesTest, FromAClientToTheSource) {
    writer.pushEscape(static_cast<Command>(StreamBaseType::k_EscapeQuality), VarData(1.0));
    writer.pushEscape(static_cast<Command>(9), VarData(u"x"), AbsTime(6.0));
    writer.pushEscape(static_cast<Command>(StreamBaseType::k_EscapeRewiring), VarData(false));
    writer.pushBreak(AbsTime(7.0));
    EXPECT_EQ((Calls{"writeEscape(0,d:1)", "writeEscape(9,w:x)", "writeBreak(0,null)"}), ops(sourceSink));
    EXPECT_EQ(AbsTime(6.0), sourceSink.received[1].time);
    EXPECT_EQ(AbsTime(7.0), sourceSink.received[2].time);
    EXPECT_TRUE(reader.received.empty());
}

TEST_F(TagEscapesTest, ReadEscapesBothWays) {
    source.escapes[7] = VarData(9.0);
    writer.escapes[5] = VarData(3.0);
    VarData payload;
    AbsTime time;
    // A client asks the output item: 0 to 3 from the tag, others from the source.
    ASSERT_TRUE(reader.pullEscape(static_cast<Command>(StreamBaseType::k_EscapeQuality64), payload, time));
    // No value has arrived yet, so the tag's own 0x40 is set: it reads as 0x40 in the 64-bit form
    // and as the double 64 in the other.
    EXPECT_EQ(0x40u, payload.getUInt64Value());
    ASSERT_TRUE(reader.pullEscape(static_cast<Command>(StreamBaseType::k_EscapeQuality), payload, time));
    EXPECT_EQ("d:64", Show(payload));
    ASSERT_TRUE(reader.pullEscape(static_cast<Command>(StreamBaseType::k_EscapeStatus), payload, time));
    EXPECT_EQ("d:0", Show(payload));
    ASSERT_TRUE(reader.pullEscape(static_cast<Command>(StreamBaseType::k_EscapeAttributes), payload, time));
    EXPECT_EQ(4u, payload.getSize());
    ASSERT_TRUE(reader.pullEscape(static_cast<Command>(7), payload, time));
    EXPECT_EQ("d:9", Show(payload));
    EXPECT_FALSE(reader.pullEscape(static_cast<Command>(8), payload, time));
    // The source asks the input item: from the client's writer.
    ASSERT_TRUE(sourceSink.pullEscape(static_cast<Command>(5), payload, time));
    EXPECT_EQ("d:3", Show(payload));
    EXPECT_FALSE(sourceSink.pullEscape(static_cast<Command>(6), payload, time));
    // Without output item the source gets no answer.
    Unjoin(output.get(), &reader);
    Unjoin(&writer, output.get());
    // The disconnects are delivered while the item is still held; after the reset the tag has no
    // output item to ask.
    pump();
    output.reset();
    EXPECT_FALSE(sourceSink.pullEscape(static_cast<Command>(5), payload, time));
    // A new item takes the place of the released one and is joined again, because TearDown undoes
    // these joins.
    output = outputOf(*tag);
    Join(output.get(), &reader);
    Join(&writer, output.get());
}

// Without a source the quality is still answered by the tag itself, but 7 has nowhere to go.
// Escapes and breaks from the writer end here too, and neither they nor the joins queue a message.
TEST_F(TagTest, AMemoryTagAnswersOnlyTheTagsEscapes) {
    TagPtr tag = make(V2({{Id(104), VarData(0.0)}}));
    ItemPtr output = outputOf(*tag);
    testsupport::CallLog log;
    Node reader("reader", log);
    Node writer("writer", log);
    Join(output.get(), &reader);
    Join(&writer, output.get());
    VarData payload;
    AbsTime time;
    EXPECT_TRUE(reader.pullEscape(static_cast<Command>(StreamBaseType::k_EscapeQuality), payload, time));
    EXPECT_FALSE(reader.pullEscape(static_cast<Command>(7), payload, time));
    writer.pushEscape(static_cast<Command>(7), VarData(1.0)); // nowhere to go
    writer.pushBreak();
    EXPECT_EQ(0, pump());
    Unjoin(output.get(), &reader);
    Unjoin(&writer, output.get());
}

// A source whose time group question asks the tag's output item again, as a loop of connections
// back to the tag does.
class LoopingSource : public Node {
public:
    using Node::Node;
    // The inner question is asked while the outer one is still running. It would recurse without
    // end if the item passed it on; instead the item answers null.
    zu::kestro::ITimeGroup* getTimeGroup() override {
        if (throws) {
            throw std::runtime_error("no group");
        }
        inner = output->getSource()->getTimeGroup();
        return Node::getTimeGroup();
    }
    bool throws = false;
    IDataItem* output = nullptr;
    // Starts as a non-null marker that is compared and not dereferenced, so a null found later
    // proves that the inner question was asked and answered with null.
    zu::kestro::ITimeGroup* inner = reinterpret_cast<zu::kestro::ITimeGroup*>(1);
};

TEST_F(TagTest, TimeGroupOfTheSourceAndTheReentrantQuestion) {
    TagPtr tag = make(QrxTag());
    ItemPtr output = outputOf(*tag);
    EXPECT_EQ(nullptr, output->getSource()->getTimeGroup()); // no source yet
    testsupport::CallLog log;
    testsupport::LoggingGroup group("group", log);
    LoopingSource source("source", log);
    source.group = &group;
    source.output = output.get();
    IDataItem* input = tag->getInputItem()->getDataItem();
    Join(&source, input);
    EXPECT_EQ(&group, output->getSource()->getTimeGroup());
    EXPECT_EQ(nullptr, source.inner);
    EXPECT_EQ(&group, tag->getInputItem()->getSourceTimeGroup());
    EXPECT_EQ(nullptr, input->getSource()->getTimeGroup()); // the input item's own source face has none
    // Asked again afterwards, also after a question that threw, it is answered again.
    source.throws = true;
    // The exception reaches the client, and it must also end the state in which a nested question
    // gets null; otherwise the question below would get null instead of the group.
    EXPECT_THROW(output->getSource()->getTimeGroup(), std::runtime_error);
    source.throws = false;
    source.inner = reinterpret_cast<zu::kestro::ITimeGroup*>(1);
    EXPECT_EQ(&group, output->getSource()->getTimeGroup());
    EXPECT_EQ(nullptr, source.inner);
    Unjoin(&source, input);
}

TEST_F(TagTest, AReleasedOutputItemIsForgotten) {
    TagPtr tag = make(V2({{Id(104), VarData(0.0)}}));
    EXPECT_EQ(nullptr, tag->getDataItem([] {
        zu::kestro::BrowseItem sub;
        sub.url = WendoURL(u"Sub");
        return sub;
    }()));
    // The tag knows the item made last. Releasing the older one must not clear that reference,
    // releasing the newer one must.
    ItemPtr older = outputOf(*tag);
    ItemPtr newer = outputOf(*tag);
    IOutputDataItem* current = tag->getOutputItem();
    older.reset();
    EXPECT_EQ(current, tag->getOutputItem()); // releasing an older item keeps the newer
    newer.reset();
    EXPECT_EQ(nullptr, tag->getOutputItem());
    // Later escapes and breaks go nowhere.
    tag->onSourceEscape(static_cast<Command>(StreamBaseType::k_EscapeAttributes), VarData(1.0), AbsTime(0),
                        true);
    tag->onSourceBreak(AbsTime(0));
    tag->getQualityManager().setStatus(3);
    tag->getQualityManager().publish();
}

// Destructors take two slots each and have no member pointer: they show as gaps.
TEST(OutputDataItemContract, SlotOrder) {
    using I = IOutputDataItem;
    using D = OutputDataItem<double>;
    // The number in a row is the place expected in the virtual table. Inserting, removing or
    // moving a virtual method shifts those behind it and fails the test. The casts choose one
    // overload of newValue or getValue, whose bare names are ambiguous.
    ExpectSlots(
        "IOutputDataItem",
        {{"newValue(double)",
          VirtualSlot(static_cast<void (I::*)(const double&, const AbsTime&)>(&I::newValue)), 0},
         {"newValue(bool)", VirtualSlot(static_cast<void (I::*)(const bool&, const AbsTime&)>(&I::newValue)),
          1},
         {"newValue(VarData)",
          VirtualSlot(static_cast<void (I::*)(const VarData&, const AbsTime&)>(&I::newValue)), 2},
         {"newBreak", VirtualSlot(&I::newBreak), 3},
         {"newEscape", VirtualSlot(&I::newEscape), 4},
         {"getValue(double)", VirtualSlot(static_cast<bool (I::*)(double&, AbsTime&)>(&I::getValue)), 5},
         {"getValue(bool)", VirtualSlot(static_cast<bool (I::*)(bool&, AbsTime&)>(&I::getValue)), 6},
         {"getValue(VarData)", VirtualSlot(static_cast<bool (I::*)(VarData&, AbsTime&)>(&I::getValue)), 7},
         {"getEscape", VirtualSlot(&I::getEscape), 8},
         {"getDataItem", VirtualSlot(&I::getDataItem), 9},
         {"hasReadableStream", VirtualSlot(&I::hasReadableStream), 10},
         {"hasWritableStream", VirtualSlot(&I::hasWritableStream), 11}});
    // release at 9 is followed by getReadable at 12, so the destructor's gap is 10 and 11. The
    // interface's methods have other numbers in the item: newValue for double is 0 there and 21
    // here.
    ExpectSlots(
        "OutputDataItem<double>",
        {{"release", VirtualSlot(&D::release), 9},
         {"getReadable", VirtualSlot(&D::getReadable), 12},
         {"getTimeGroup", VirtualSlot(&D::getTimeGroup), 13},
         {"read", VirtualSlot(&D::read), 14},
         {"readEscape", VirtualSlot(&D::readEscape), 15},
         {"getWritable", VirtualSlot(&D::getWritable), 16},
         {"onTimeGroupChange", VirtualSlot(&D::onTimeGroupChange), 17},
         {"write", VirtualSlot(&D::write), 18},
         {"writeBreak", VirtualSlot(&D::writeBreak), 19},
         {"writeEscape", VirtualSlot(&D::writeEscape), 20},
         {"newValue", VirtualSlot(static_cast<void (D::*)(const double&, const AbsTime&)>(&D::newValue)), 21},
         {"newBreak", VirtualSlot(&D::newBreak), 22},
         {"newEscape", VirtualSlot(&D::newEscape), 23},
         {"getValue", VirtualSlot(static_cast<bool (D::*)(double&, AbsTime&)>(&D::getValue)), 24},
         {"getEscape", VirtualSlot(&D::getEscape), 25},
         {"getDataItem", VirtualSlot(&D::getDataItem), 26},
         {"hasReadableStream", VirtualSlot(&D::hasReadableStream), 27},
         {"hasWritableStream", VirtualSlot(&D::hasWritableStream), 28}});
}

} // namespace
