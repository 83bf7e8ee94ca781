/*
 * Drives a tag monad through its attributes, saved state, quality, connection messages, live edits
 * and destruction, with a recording connection service in place of real sources. Control runs one
 * way in most tests: an end point joined to the output item makes the tag post a message to
 * itself, pump() delivers it on the test's thread, and the handler calls the service or its
 * connection, which log the call as text. So a join or an unjoin shows no effect on the service
 * until pump() has run. Up-front tags and live edits are the exception, since they connect and
 * disconnect inside the call itself. With no node set on the service its connections answer false,
 * which is how the tests before the message fixture see a refused source.
 */
#include "zu/monads/tag/TagMonad.h"

#include "TagMonadTestSupport.h"

#include "wendo/qystatic/VarDataExceptions.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/monads/tag/TagDataType.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tagtest;
using namespace zu::monads::tag;
using Node = testsupport::FakeEndPoint<double, true>;
using Calls = std::vector<std::string>;

// The value type of the tag's items, from the stream its output item offers readers.
std::string ItemType(TagMonad& tag) {
    // The item is released when this function returns, so the stream taken from it is used only
    // within this scope. What the caller gets back is a string of its own.
    ItemPtr item(tag.getDataItem(zu::kestro::BrowseItem()));
    zu::kestro::IStream* stream = item->getSource()->getReadable();
    if (dynamic_cast<zu::kestro::ITimeReadable<double>*>(stream) != nullptr) {
        return "double";
    }
    if (dynamic_cast<zu::kestro::ITimeReadable<bool>*>(stream) != nullptr) {
        return "bool";
    }
    if (dynamic_cast<zu::kestro::ITimeReadable<VarData>*>(stream) != nullptr) {
        return "VarData";
    }
    return "?";
}

// ---- Attributes

TEST_F(TagTest, AttributesDecideKindItemsAndConnectionMode) {
    // The field source says whether an input item is expected, and items is the text ItemType
    // gives for the output item. dataType is checked apart from items because the two differ: a
    // narrow text prototype still has VarData items but reports k_TextDataType.
    struct Case {
        const char* name;
        VarData attributes;
        bool source;
        const char* items;
        std::uint32_t dataType;
        bool upFront;
        bool onScan;
    };
    // QrxTag fills in 100, 101 and 104 only where a case leaves them out, so a case lists just
    // what it changes. A source needs both a source type and a URL: QRX with an empty 101 has no
    // input item, nor has Memory with the default URL. Attribute 106 by itself makes the tag
    // connect up front, and 117 set to false takes that back.
    const Case cases[] = {
        {"no prototype", V2({}), false, "VarData", k_OtherDataType, false, true},
        {"wide prototype", V2({{Id(104), VarData(u"w")}}), false, "VarData", k_OtherDataType, false, true},
        {"narrow prototype", V2({{Id(104), VarData("n")}}), false, "VarData", k_TextDataType, false, true},
        {"double prototype", V2({{Id(104), VarData(0.0)}}), false, "double", k_DoubleDataType, false, true},
        {"bool prototype", V2({{Id(104), VarData(false)}}), false, "bool", k_BoolDataType, false, true},
        {"QRX, empty URL", QrxTag({{Id(101), VarData(u"")}}), false, "double", k_DoubleDataType, false, true},
        {"Memory with a URL", QrxTag({{Id(100), Code(k_MemoryCode)}}), false, "double", k_DoubleDataType,
         false, true},
        {"QRX on demand", QrxTag(), true, "double", k_DoubleDataType, false, true},
        {"CE on demand", QrxTag({{Id(100), Code(k_CECode)}}), true, "double", k_DoubleDataType, false, true},
        {"UpFront", QrxTag({{Id(103), Code(k_UpFrontCode)}}), true, "double", k_DoubleDataType, true, true},
        {"106, 117 absent", QrxTag({{Id(106), VarData(0.1)}}), true, "double", k_DoubleDataType, true, true},
        {"106, 117 false", QrxTag({{Id(106), VarData(0.1)}, {Id(117), VarData(false)}}), true, "double",
         k_DoubleDataType, false, true},
        {"off scan", QrxTag({{Id(105), VarData(false)}}), true, "double", k_DoubleDataType, false, false},
        {"off scan by a number", V2({{Id(105), VarData(0.0)}}), false, "VarData", k_OtherDataType, false,
         false},
        {"version 1 by names",
         Dict({{Name(u"SourceType"), VarData(u"QRX")},
               {Name(u"QRXSource"), VarData(u"\\\\.\\Src\\T")},
               {Name(u"Prototype"), VarData(false)}}),
         true, "bool", k_BoolDataType, false, true},
        {"an empty set", Dict({}), false, "VarData", k_OtherDataType, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagPtr tag = make(c.attributes);
        EXPECT_EQ(c.source, tag->getInputItem() != nullptr);
        EXPECT_EQ(c.dataType, tag->getDataType());
        EXPECT_EQ(c.upFront, tag->isConnectedUpFront());
        EXPECT_EQ(c.onScan, tag->isOnScan());
        EXPECT_EQ(c.items, ItemType(*tag));
    }
}

TEST_F(TagTest, AccessTypeAndBufferingAttributes) {
    TagPtr input = make(QrxTag({{Id(102), Code(k_InputOnlyCode)}}));
    TagPtr output = make(QrxTag({{Id(102), Code(k_OutputOnlyCode)}}));
    TagPtr both = make(QrxTag({{Id(102), Code(k_InputOutputCode)}}));
    EXPECT_EQ(TagMonad::k_AccessInputOnly, input->getAccessType());
    EXPECT_EQ(TagMonad::k_AccessOutputOnly, output->getAccessType());
    EXPECT_EQ(TagMonad::k_AccessInputOutput, both->getAccessType());

    struct Case {
        const char* name;
        VarData attributes;
        double values;
        double bytes;
        bool unbuffered;
        bool singleWriter;
    };
    // The first two doubles are what elements 0 and 1 of the attributes escape must hold. Without
    // limits these are 1 and 4294967295, the largest 32-bit unsigned number. In the last case 116
    // is false, so the 5 and 9 given in 113 and 114 are ignored and the same defaults come out.
    const Case cases[] = {
        {"defaults", V2({}), 1.0, 4294967295.0, false, false},
        {"limits", V2({{Id(113), VarData(1.0)}, {Id(114), VarData(2147483647.0)}, {Id(115), VarData(true)}}),
         1.0, 2147483647.0, true, true},
        {"limits not read without buffering",
         V2({{Id(113), VarData(5.0)}, {Id(114), VarData(9.0)}, {Id(116), VarData(false)}}), 1.0, 4294967295.0,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagPtr tag = make(c.attributes);
        VarData escape;
        AbsTime t;
        ASSERT_TRUE(tag->getOutputEscape(zu::kestro::StreamBaseType::k_EscapeAttributes, escape, t));
        EXPECT_EQ(4u, escape.getSize());
        // The expected text is built through a whole number, 1.0 giving "d:1", so a fraction in
        // the table's values column would be cut off before the comparison. The byte limit is
        // compared as a double instead.
        EXPECT_EQ("d:" + std::to_string(static_cast<long long>(c.values)), Show(escape.getElement(0)));
        EXPECT_EQ(c.bytes, escape.getElement(1).getDoubleValue());
        EXPECT_EQ(c.unbuffered ? "b:true" : "b:false", Show(escape.getElement(2)));
        EXPECT_EQ(c.singleWriter ? "b:true" : "b:false", Show(escape.getElement(3)));
    }
}

TEST_F(TagTest, ASourceURLThatIsNoURLThrowsAndLeavesNothing) {
    // The text reads A\..\B. The exception leaves the constructor, so no TagPtr ever holds the
    // tag, and the empty queue afterwards shows that no message was left behind. A live edit given
    // the same URL answers false instead of throwing.
    EXPECT_THROW(make(QrxTag({{Id(101), VarData(u"A\\..\\B")}})), zu::vor::exception::SyntaxError);
    EXPECT_EQ(0, pump());
}

// ---- Initial value and state

TEST_F(TagTest, InitialValueAndSavedState) {
    const VarData initialValue = Code(k_InitialValueCode);
    struct Case {
        const char* name;
        VarData attributes;
        VarData state;
        const char* value; // the cached value, "none" without one
        bool saved;        // getState answers true, with the value
        std::uint32_t quality;
    };
    // With the initial value code the state is passed over: state 5 and attribute 109 at 7 give 7,
    // and without 109 a double starts at 0, a bool at false and a tag without a prototype at
    // nothing. Values are converted to the prototype's type, as the text "2.5" becomes the double
    // 2.5. Quality follows from the result: 0x40 without a value, 0 with one, and 8 for the source
    // tag, which is not connected although it holds 5.
    const Case cases[] = {
        {"State, with state", V2({{Id(104), VarData(0.0)}}), VarData(5.0), "d:5", true, 0},
        {"Initialize absent, with state", V2({}), VarData("s"), "s:s", true, 0},
        {"State, without state", V2({{Id(104), VarData(0.0)}, {Id(108), Code(k_StateCode)}}), VarData(),
         "none", false, 0x40},
        {"Initial value with 109",
         V2({{Id(104), VarData(0.0)}, {Id(108), initialValue}, {Id(109), VarData(7.0)}}), VarData(5.0), "d:7",
         false, 0},
        {"Initial value without 109", V2({{Id(104), VarData(0.0)}, {Id(108), initialValue}}), VarData(5.0),
         "d:0", false, 0},
        {"Initial value without 109, type 10000", V2({{Id(108), initialValue}}), VarData(5.0), "none", false,
         0x40},
        {"Initial value for a bool", V2({{Id(104), VarData(true)}, {Id(108), initialValue}}), VarData(),
         "b:false", false, 0},
        {"a text state to a double", V2({{Id(104), VarData(0.0)}}), VarData("2.5"), "d:2.5", true, 0},
        {"a number to the narrow text",
         V2({{Id(104), VarData("")}, {Id(108), initialValue}, {Id(109), VarData(5.0)}}), VarData(), "s:5",
         false, 0},
        {"a number to a bit array", V2({{Id(104), VarData(0u)}}), VarData(3.0), "bits:0x3", true, 0},
        {"a sub-kind kept", V2({{Id(104), VarData(2u, 0.0)}}), VarData(2u, 4.0), "d2:4", true, 0},
        {"Uninitialized", V2({{Id(104), VarData(0.0)}, {Id(108), Code(k_UninitializedCode)}}), VarData(5.0),
         "none", false, 0x40},
        {"a source tag's state", QrxTag(), VarData(5.0), "d:5", false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagPtr tag = make(c.attributes, c.state);
        VarData cached;
        AbsTime time;
        // The cache is asked first for a value with its time, then for the bare value if that
        // answers false. Either call leaves its result in cached, which is shown only when one of
        // them succeeded.
        const bool has =
            tag->getValueCache()->getValue(cached, time) || tag->getValueCache()->getVarData(cached);
        EXPECT_EQ(c.value, has ? Show(cached) : std::string("none"));
        // The wide text serves as a marker: when getState answers false it must leave its argument
        // alone, so "w:untouched" has to come back unchanged.
        VarData state(u"untouched");
        EXPECT_EQ(c.saved, tag->getState(state));
        EXPECT_EQ(c.saved ? std::string(c.value) : "w:untouched", Show(state));
        VarData changed(u"untouched");
        // Asked after getState on purpose of order: a true answer here shows that a value taken at
        // construction counts as changed, and that reading it with getState does not use the
        // change up.
        EXPECT_EQ(c.saved, tag->getChangedState(changed));
        EXPECT_EQ(c.quality, qualityOf(*tag));
    }
}

TEST_F(TagTest, TheInitialValueIsStampedWithTheHostsTime) {
    TagPtr tag = make(V2({{Id(104), VarData(0.0)}}), VarData(1.0));
    double value = 0;
    AbsTime time;
    ASSERT_TRUE(tag->getValueCache()->getValue(value, time));
    // 1234.5 is the time the fixture gave the host before the tag was made. The state passed in
    // carries no time of its own.
    EXPECT_EQ(AbsTime(1234.5), time);
}

// ---- Quality, the tag's side

TEST_F(TagTest, QualityOfSourceAndMemoryTags) {
    TagPtr memory = make(V2({}));
    EXPECT_EQ(0x40u, qualityOf(*memory));
    TagPtr withValue = make(V2({}), VarData(1.0));
    EXPECT_EQ(0u, qualityOf(*withValue));

    TagPtr source = make(QrxTag());
    EXPECT_TRUE(source->hasNoSource());
    EXPECT_EQ(8u, qualityOf(*source));
    ItemPtr output = outputOf(*source);
    testsupport::CallLog log;
    Node reader("reader", log);
    Join(output.get(), &reader); // a reader connection is now pending
    EXPECT_TRUE(source->isReaderPending());
    EXPECT_EQ(0x40u, qualityOf(*source));
    source->getQualityManager().publish(); // as the value road would while pending
    // The service has no node here, so connectInput answers false. The handler then clears the
    // pending mark, which moves the quality from 0x40 back to 8, and publishes that change.
    // Together with the publish call above, the reader has therefore received exactly two
    // qualities.
    EXPECT_EQ(1, pump());                  // refused: no longer pending, no source, and published again
    EXPECT_FALSE(source->isReaderPending());
    EXPECT_EQ(8u, qualityOf(*source));
    ASSERT_EQ(2u, reader.received.size());
    EXPECT_EQ(0x40u, reader.received[0].payload.getUInt64Value());
    EXPECT_EQ(8u, reader.received[1].payload.getUInt64Value());
    reader.received.clear();
    Unjoin(output.get(), &reader);
    pump();
}

TEST_F(TagTest, OutputEscapesZeroToThreeComeFromTheTag) {
    TagPtr tag = make(V2({{Id(115), VarData(true)}}), VarData(1.0));
    VarData payload;
    AbsTime time(5.0);
    // 0x80000001 is 2147483649. The status escape gives it back whole, while the quality escape
    // keeps only bit 31 of it, 0x80000000 or 2147483648.
    VarData status(static_cast<double>(0x80000001u));
    tag->onSourceEscape(zu::kestro::StreamBaseType::k_EscapeStatus, status, time, false);
    ASSERT_TRUE(tag->getOutputEscape(zu::kestro::StreamBaseType::k_EscapeQuality, payload, time));
    EXPECT_EQ("d:2147483648", Show(payload)); // bit 31 for a bad status
    ASSERT_TRUE(tag->getOutputEscape(zu::kestro::StreamBaseType::k_EscapeStatus, payload, time));
    EXPECT_EQ("d:2147483649", Show(payload));

    VarData quality;
    // The high word is 0x20 and the low word 0x44. The tag has a value from its state, so the 0x40
    // that stands for a missing value does not show and the low word reads back as 4.
    quality.setUInt64((std::uint64_t{0x20} << 32) | 0x44);
    tag->onSourceEscape(zu::kestro::StreamBaseType::k_EscapeQuality64, quality, time, false);
    // Clears the bad status set earlier. Otherwise bit 31 in the next quality could come from the
    // status, and the check would not show that the high word sets it.
    tag->onSourceEscape(zu::kestro::StreamBaseType::k_EscapeStatus, VarData(0.0), time, false);
    ASSERT_TRUE(tag->getOutputEscape(zu::kestro::StreamBaseType::k_EscapeQuality, payload, time));
    EXPECT_EQ(static_cast<double>(0x80000004u), payload.getDoubleValue()); // bit 31 for high word 0x20
    ASSERT_TRUE(tag->getOutputEscape(zu::kestro::StreamBaseType::k_EscapeQuality64, payload, time));
    EXPECT_EQ(VarData::k_UInt64, payload.getTypeCode());
    EXPECT_EQ((std::uint64_t{0x20} << 32) | 4, payload.getUInt64Value());
    EXPECT_EQ(AbsTime(5.0), time); // commands 0 to 3 leave the time alone

    // Other commands ask the source; a memory tag has none.
    EXPECT_FALSE(tag->getOutputEscape(static_cast<Command>(7), payload, time));
}

// ---- The connection service

TEST_F(TagTest, SourceConnectionsOnTheService) {
    struct Case {
        const char* name;
        VarData attributes;
        bool offers601;
        Calls calls;
    };
    // The tag's own path from the fixture's host, with the commas that surround it in the logged
    // call. The fake writes type, flags, source path, own path, then the plug-in id for the second
    // form, and last the createsTag flag.
    const std::string own = ",\\\\.\\P\\Tag,";
    // The first number follows the prototype: 1 for double, 2 for bool, 0 for text. A CE source
    // asks for interface 601 and uses the longer newConnection with a process name put in front of
    // the path, for the absolute \\.\Src\T as well as the relative M.T. Without that interface no
    // connection is made at all, and an Output Only tag gets its connection but no connectInput.
    const Case cases[] = {
        {"QRX", QrxTag(), true, {"new(1,399,\\\\.\\Src\\T" + own + "0)", "connectInput"}},
        {"QRX, bool",
         QrxTag({{Id(104), VarData(true)}}),
         true,
         {"new(2,399,\\\\.\\Src\\T" + own + "0)", "connectInput"}},
        {"QRX, text",
         QrxTag({{Id(104), VarData("")}}),
         true,
         {"new(0,399,\\\\.\\Src\\T" + own + "0)", "connectInput"}},
        {"CE",
         QrxTag({{Id(100), Code(k_CECode)}}),
         true,
         {"getInterface(601)", "new2(1,399,\\\\.\\__HIDDEN_ZU_FAKE_PROCESS__\\Src\\T" + own + "500,0)",
          "connectInput"}},
        {"CE, relative source",
         QrxTag({{Id(100), Code(k_CECode)}, {Id(101), VarData(u"M.T")}}),
         true,
         {"getInterface(601)", "new2(1,399,\\\\.\\__HIDDEN_ZU_FAKE_PROCESS__\\M.T" + own + "500,0)",
          "connectInput"}},
        {"CE without 601", QrxTag({{Id(100), Code(k_CECode)}}), false, {"getInterface(601)"}},
        {"Output Only never reads",
         QrxTag({{Id(102), Code(k_OutputOnlyCode)}}),
         true,
         {"new(1,399,\\\\.\\Src\\T" + own + "0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect.log.calls.clear();
        connect.offers601 = c.offers601;
        TagPtr tag = make(c.attributes);
        ItemPtr output = outputOf(*tag);
        testsupport::CallLog log;
        Node reader("reader", log);
        Join(output.get(), &reader);
        EXPECT_EQ(1, pump());
        EXPECT_EQ(c.calls, connect.log.calls);
        EXPECT_EQ(8u, qualityOf(*tag)); // nothing connected
        Unjoin(output.get(), &reader);
        pump();
        output.reset();
    }
    // Checked after the loop, when every tag of the table has been released, so it covers each
    // connection the cases made.
    EXPECT_EQ(0, connect.log.live);
}

TEST_F(TagTest, AnInputOnlyTagNeverConnectsTheWritingSide) {
    TagPtr tag = make(QrxTag({{Id(102), Code(k_InputOnlyCode)}}));
    ItemPtr output = outputOf(*tag);
    testsupport::CallLog log;
    Node writer("writer", log);
    Join(&writer, output.get());
    // The writer's message is delivered and the connection object is made, but neither
    // connectOutput nor connectRequestOutput follows.
    EXPECT_EQ(1, pump());
    EXPECT_EQ((Calls{"new(1,399,\\\\.\\Src\\T,\\\\.\\P\\Tag,0)"}), connect.log.calls);
    Unjoin(&writer, output.get());
}

// ---- Messages 0 to 3

class TagMessagesTest : public TagTest {
protected:
    TagMessagesTest() : source("source", log), reader("reader", log), writer("writer", log) {
        // With a node set, a connection joins the tag's input item to this end point and answers
        // true, so in the tests on this fixture the source accepts what it refused in the tests
        // above.
        connect.node = &source;
    }
    // Must stay declared before the three nodes: members are built in the order of declaration,
    // and the nodes are handed this log in their constructors.
    testsupport::CallLog log;
    Node source;
    Node reader;
    Node writer;
};

TEST_F(TagMessagesTest, ReadersAndWritersConnectTheSourceSideBySideLater) {
    TagPtr tag = make(QrxTag());
    ItemPtr output = outputOf(*tag);

    Join(output.get(), &reader);
    EXPECT_TRUE(connect.log.calls.empty()); // only posted
    EXPECT_EQ(1, pump());
    EXPECT_EQ((Calls{"new(1,399,\\\\.\\Src\\T,\\\\.\\P\\Tag,0)", "connectInput"}), connect.log.calls);
    EXPECT_TRUE(tag->getInputItem()->hasReadableStream());
    const Calls names = log.names(); // the input item activated its source
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "source.activate"));
    EXPECT_FALSE(tag->isReaderPending());
    EXPECT_EQ(0x40u, qualityOf(*tag)); // a source, no value yet
    // The quality went to the reader when the source joined.
    ASSERT_FALSE(reader.received.empty());
    EXPECT_EQ("writeEscape", reader.received.back().op);
    EXPECT_EQ(2u, reader.received.back().command);
    EXPECT_EQ(0x40u, reader.received.back().payload.getUInt64Value());
    EXPECT_EQ(AbsTime::min, reader.received.back().time);

    connect.log.calls.clear();
    output->connectRequestInput(&writer); // a request writer, which leaves again
    EXPECT_EQ(1, pump());
    EXPECT_TRUE(tag->getInputItem()->hasWritableStream());
    output->disconnectInput();
    Join(&writer, output.get()); // a full writer
    // The request writer's leaving and the full writer's joining posted one message each. They are
    // handled in that order, so the request link is taken down before the full one is made, as the
    // calls checked next show.
    EXPECT_EQ(2, pump());
    EXPECT_EQ((Calls{"connectRequestOutput", "disconnectOutput", "connectOutput"}), connect.log.calls);
    EXPECT_TRUE(tag->getInputItem()->hasWritableStream());

    connect.log.calls.clear();
    Unjoin(output.get(), &reader);
    Unjoin(&writer, output.get());
    EXPECT_EQ(2, pump());
    EXPECT_EQ((Calls{"disconnectInput", "disconnectOutput"}), connect.log.calls);
    EXPECT_FALSE(tag->getInputItem()->hasReadableStream());
    EXPECT_FALSE(tag->getInputItem()->hasWritableStream());
    EXPECT_EQ(8u, qualityOf(*tag));
    EXPECT_EQ(1, connect.log.live); // kept for the next connect

    connect.log.calls.clear();
    Join(output.get(), &reader);
    EXPECT_EQ(1, pump());
    EXPECT_EQ((Calls{"connectInput"}), connect.log.calls); // the same connection
    Unjoin(output.get(), &reader);
    pump();
}

TEST_F(TagMessagesTest, TheSourcesStreamPropertiesReachTheBrowser) {
    TagPtr tag = make(QrxTag());
    ItemPtr output = outputOf(*tag);
    zu::kestro::BrowseItem item;
    ASSERT_EQ(zu::kestro::k_BrowseSuccess, tag->getItem(WendoURL(), item));
    EXPECT_EQ(0u, item.options);
    Join(&writer, output.get());
    pump(); // the connection is made on the way
    // The service's last connection is null until pump() has made one, so this line cannot move
    // up. The tag keeps its connection when the writer leaves, so the value set here is the one
    // found at the second join.
    connect.last->slaveStreamProperties = 64;
    Unjoin(&writer, output.get());
    Join(&writer, output.get()); // the source's sink joins again: the browser asks anew
    pump();
    ASSERT_EQ(zu::kestro::k_BrowseSuccess, tag->getItem(WendoURL(), item));
    EXPECT_EQ(zu::kestro::BrowseItem::k_OptionPassedOn, item.options);
    Unjoin(&writer, output.get());
    pump();
}

TEST_F(TagMessagesTest, WhatIsNotPosted) {
    // A memory tag never connects anything.
    TagPtr memory = make(V2({{Id(104), VarData(0.0)}}));
    ItemPtr memoryOutput = outputOf(*memory);
    Join(memoryOutput.get(), &reader);
    Join(&writer, memoryOutput.get());
    Unjoin(memoryOutput.get(), &reader);
    Unjoin(&writer, memoryOutput.get());
    EXPECT_EQ(0, pump());

    // An up-front tag keeps its source whatever readers and writers do.
    TagPtr upFront = make(QrxTag({{Id(103), Code(k_UpFrontCode)}}));
    // No pump() is needed, as an up-front tag connects within its constructor, with the writing
    // side joined as a request. The log was not cleared since the memory tag's part, so the exact
    // list also shows that the memory tag asked the service nothing.
    EXPECT_EQ((Calls{"new(1,399,\\\\.\\Src\\T,\\\\.\\P\\Tag,0)", "connectInput", "connectRequestOutput"}),
              connect.log.calls);
    ItemPtr upFrontOutput = outputOf(*upFront);
    Join(upFrontOutput.get(), &reader);
    Join(&writer, upFrontOutput.get());
    EXPECT_TRUE(upFrontOutput.get()->getSource()->getReadable() != nullptr);
    Unjoin(upFrontOutput.get(), &reader);
    Unjoin(&writer, upFrontOutput.get());
    EXPECT_EQ(0, pump());
}

TEST_F(TagMessagesTest, MessageGuards) {
    TagPtr tag = make(QrxTag());
    ItemPtr output = outputOf(*tag);
    Join(output.get(), &reader);
    pump();
    // A second reader while the source is connected for reading: posted, but nothing to do, and
    // the pending mark stays.
    testsupport::CallLog otherLog;
    Node other("other", otherLog);
    connect.log.calls.clear();
    Join(output.get(), &other);
    EXPECT_TRUE(tag->isReaderPending());
    EXPECT_EQ(1, pump());
    EXPECT_TRUE(connect.log.calls.empty());
    EXPECT_TRUE(tag->isReaderPending());

    // Messages still queued when the tag goes are never delivered to it.
    Unjoin(output.get(), &other);
    output.reset();
    tag.reset();
    // Releasing the tag logs its own disconnect and release calls. Clearing them here, after the
    // release and before pump(), makes an empty list speak for the queued messages alone.
    connect.log.calls.clear();
    pump();
    EXPECT_TRUE(connect.log.calls.empty());
    EXPECT_EQ(0, connect.log.live);
}

TEST_F(TagMessagesTest, OnlyTheFourConnectionMessagesAreHandled) {
    TagPtr tag = make(QrxTag());
    ConnectionSelfPoster poster(*tag); // a second poster aimed at the same tag
    // The handled messages are numbered 0 to 3, so 4 is the first number past them and 0xFFFFFFFF
    // the largest. Both are still delivered and counted by pump(), but the tag does nothing with
    // them.
    poster.postMessage(4, true);
    poster.postMessage(0xFFFFFFFFu, false);
    EXPECT_EQ(2, pump());
    EXPECT_TRUE(connect.log.calls.empty());
    // No reader has joined and the tag has no output item here. The handler connects on the
    // strength of the message alone.
    poster.postMessage(ConnectionSelfPoster::k_ReaderConnected, false);
    EXPECT_EQ(1, pump());
    EXPECT_EQ((Calls{"new(1,399,\\\\.\\Src\\T,\\\\.\\P\\Tag,0)", "connectInput"}), connect.log.calls);
    EXPECT_EQ(nullptr, poster.receive(nullptr));
    poster.unregister();
}

TEST_F(TagMessagesTest, AfterAConnectThatThrewTheTagConnectsAgain) {
    // The service copies this into a connection when it makes one, and the connection clears its
    // copy as it throws. The tag keeps that connection after the failure, so the second
    // connectInput succeeds even though the service's own setting remains.
    connect.throwOn = "connectInput";
    TagPtr tag = make(QrxTag());
    ItemPtr output = outputOf(*tag);
    Join(output.get(), &reader);
    EXPECT_EQ(1, pump()); // the queue reports what the handler threw
    EXPECT_FALSE(tag->isReaderPending());
    EXPECT_FALSE(tag->getInputItem()->hasReadableStream());
    Unjoin(output.get(), &reader);
    pump();
    connect.log.calls.clear();
    Join(output.get(), &reader);
    EXPECT_EQ(1, pump());
    EXPECT_EQ((Calls{"connectInput"}), connect.log.calls);
    EXPECT_TRUE(tag->getInputItem()->hasReadableStream());
    // A disconnect that throws leaves the tag able to disconnect again.
    connect.last->throwOn = "disconnectInput";
    // The item is called directly, without the reader's half of Unjoin, so that the same departure
    // can be posted twice. The fake throws before it touches the link, which leaves the second
    // message something to take down. The reader's own half follows at the end of the test.
    output->disconnectOutput();
    EXPECT_EQ(1, pump());
    output->disconnectOutput();
    EXPECT_EQ(1, pump());
    EXPECT_EQ((Calls{"connectInput", "disconnectInput", "disconnectInput"}), connect.log.calls);
    EXPECT_FALSE(tag->getInputItem()->hasReadableStream());
    reader.disconnectInput();
    reader.received.clear();
}

TEST_F(TagMessagesTest, ALiveEditThatFailsKeepsTheOldParts) {
    TagPtr tag = make(QrxTag({{Id(107), VarData(0.1)}}));
    IDeadband* client = tag->getClientDeadband();
    ASSERT_NE(nullptr, client);
    // Attribute 111 has to be a dictionary, so the 5.0 makes the edit throw although the new
    // deadband of 0.2 is valid. The old deadband object must still be in place, which means an
    // edit may not replace a part before all the new ones have been built.
    EXPECT_THROW(tag->attemptLiveEdit(QrxTag({{Id(107), VarData(0.2)}, {Id(111), VarData(5.0)}})),
                 TypeErrorException);
    EXPECT_EQ(client, tag->getClientDeadband());
}

// ---- Live edits

TEST_F(TagMessagesTest, LiveEditsThatChangeTheShapeAreRefused) {
    struct Case {
        const char* name;
        VarData attributes;
    };
    // Each case differs from the tag's own attributes in one respect that an edit cannot change.
    // They run against the same tag, which works because a refused edit leaves it as it was. A bad
    // URL is among them: here it is a refusal, not an exception.
    const Case cases[] = {
        {"prototype type", QrxTag({{Id(104), VarData(true)}})},
        {"source URL", QrxTag({{Id(101), VarData(u"\\\\.\\Src\\Other")}})},
        {"source URL not a URL", QrxTag({{Id(101), VarData(u"A\\..\\B")}})},
        {"source type", QrxTag({{Id(100), Code(k_CECode)}})},
        {"no source type", V2({{Id(104), VarData(0.0)}})},
        {"access type", QrxTag({{Id(102), Code(k_InputOnlyCode)}})},
        {"OnScan", QrxTag({{Id(105), VarData(false)}})},
        {"buffering", QrxTag({{Id(113), VarData(3.0)}})},
        {"single writer", QrxTag({{Id(115), VarData(true)}})},
    };
    TagPtr tag = make(QrxTag());
    IDeadband* before = tag->getClientDeadband();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(tag->attemptLiveEdit(c.attributes));
        EXPECT_EQ(before, tag->getClientDeadband());
    }
    EXPECT_TRUE(tag->attemptLiveEdit(QrxTag())); // the same shape
    // A memory tag keeps no source.
    TagPtr memory = make(V2({{Id(104), VarData(0.0)}}));
    EXPECT_FALSE(memory->attemptLiveEdit(QrxTag()));
    // Accepted because the shape stays the same: the prototype's value goes from 0 to 1 but its
    // type is still double, and naming Memory as the source type equals leaving it out.
    EXPECT_TRUE(memory->attemptLiveEdit(V2({{Id(104), VarData(1.0)}, {Id(100), Code(k_MemoryCode)}})));
}

TEST_F(TagMessagesTest, ALiveEditOfDeadbandsAndScalingMakesNewParts) {
    TagPtr tag = make(QrxTag());
    EXPECT_EQ(nullptr, tag->getClientDeadband());
    EXPECT_EQ(nullptr, tag->getScaler());
    const VarData edited = QrxTag(
        {{Id(107), VarData(0.1)},
         {Id(111), Dict({{Id(300), VarData(true)}, {Id(302), VarData(0.0)}, {Id(303), VarData(10.0)}})}});
    EXPECT_TRUE(tag->attemptLiveEdit(edited));
    IDeadband* client = tag->getClientDeadband();
    ScalerBase* scaler = tag->getScaler();
    EXPECT_NE(nullptr, client);
    EXPECT_NE(nullptr, scaler);
    EXPECT_FALSE(tag->isConnectedUpFront());
    EXPECT_TRUE(connect.log.calls.empty());
    // An edit takes the given set as a whole, not as additions to the last one. Attribute 111 is
    // missing, so the scaler goes, while 107 is repeated and a deadband remains. Pointers taken
    // before an edit should therefore be fetched again after it.
    EXPECT_TRUE(tag->attemptLiveEdit(QrxTag({{Id(107), VarData(0.1)}})));
    EXPECT_NE(nullptr, tag->getClientDeadband());
    EXPECT_EQ(nullptr, tag->getScaler());
}

TEST_F(TagMessagesTest, ALiveEditSwitchesTheConnectionMode) {
    TagPtr tag = make(QrxTag());
    EXPECT_TRUE(tag->attemptLiveEdit(QrxTag({{Id(103), Code(k_UpFrontCode)}})));
    EXPECT_TRUE(tag->isConnectedUpFront());
    EXPECT_EQ((Calls{"new(1,399,\\\\.\\Src\\T,\\\\.\\P\\Tag,0)", "connectInput", "connectRequestOutput"}),
              connect.log.calls);
    EXPECT_TRUE(tag->getInputItem()->hasReadableStream());
    EXPECT_TRUE(tag->getInputItem()->hasWritableStream());

    connect.log.calls.clear();
    EXPECT_TRUE(tag->attemptLiveEdit(QrxTag({{Id(103), Code(k_OnDemandCode)}})));
    EXPECT_FALSE(tag->isConnectedUpFront());
    // The edit disconnects at once, writing side first, the reverse of the order used at
    // destruction. No release is logged, so the connection object is kept.
    EXPECT_EQ((Calls{"disconnectOutput", "disconnectInput"}), connect.log.calls);
    EXPECT_EQ(8u, qualityOf(*tag));

    // With an output item (the host's readers may still need the source) nothing is taken down.
    EXPECT_TRUE(tag->attemptLiveEdit(QrxTag({{Id(106), VarData(0.5)}})));
    ItemPtr output = outputOf(*tag);
    connect.log.calls.clear();
    EXPECT_TRUE(tag->attemptLiveEdit(QrxTag()));
    EXPECT_TRUE(connect.log.calls.empty());
    EXPECT_EQ(0, pump());
}

// ---- Destruction

TEST_F(TagMessagesTest, DestructionDisconnectsBothSidesThenReleases) {
    TagPtr tag = make(QrxTag({{Id(103), Code(k_UpFrontCode)}}));
    connect.log.calls.clear();
    tag.reset();
    // Release has to come last, since it deletes the connection. The disconnects also call into
    // the tag's input item, so they must run while that item still exists.
    EXPECT_EQ((Calls{"disconnectInput", "disconnectOutput", "release"}), connect.log.calls);
    EXPECT_EQ(nullptr, source.out);
    EXPECT_EQ(nullptr, source.in);
    EXPECT_EQ(0, connect.log.live);
}

TEST_F(TagMessagesTest, DestructionGoesOnPastAThrowingDisconnect) {
    TagPtr tag = make(QrxTag({{Id(103), Code(k_UpFrontCode)}}));
    // The fake throws on entry, before it unlinks the node. The test therefore checks that the
    // remaining two calls are still made, and does not look at the source's links.
    connect.last->throwOn = "disconnectInput";
    connect.log.calls.clear();
    {
        zu::vor::osdep::ScopedConsoleLevels levels(0, true);
        vxtest::ConsoleCapture console;
        // The exception is caught inside the tag's release and written to the console, so the
        // capture has to be in place before this line and be read after it.
        tag.reset(); // reported, not thrown
        const std::string text = console.take();
        EXPECT_NE(std::string::npos, text.find("zu/monads/tag/TagMonad")) << text;
    }
    EXPECT_EQ((Calls{"disconnectInput", "disconnectOutput", "release"}), connect.log.calls);
    EXPECT_EQ(0, connect.log.live);
}

TEST_F(TagMessagesTest, AnUpFrontConnectThatThrowsLeavesNothingJoined) {
    for (const char* step : {"connectInput", "connectRequestOutput"}) {
        SCOPED_TRACE(step);
        connect.log.calls.clear();
        connect.throwOn = step;
        EXPECT_THROW(make(QrxTag({{Id(103), Code(k_UpFrontCode)}})), std::runtime_error);
        connect.throwOn.clear();
        // Disconnected and released before the input item goes.
        ASSERT_LE(3u, connect.log.calls.size());
        // Only the last three calls are compared because the start differs: a failure in
        // connectInput leaves two calls before them, one in connectRequestOutput three. Both
        // disconnects are made even for a side that was never joined, where the fake logs the call
        // and does nothing more. The length check above keeps end() - 3 within the list.
        EXPECT_EQ((Calls{"disconnectInput", "disconnectOutput", "release"}),
                  Calls(connect.log.calls.end() - 3, connect.log.calls.end()));
        EXPECT_EQ(0, connect.log.live);
        EXPECT_EQ(nullptr, source.out);
        EXPECT_EQ(nullptr, source.in);
        EXPECT_EQ(nullptr, source.upstream);
        EXPECT_EQ(nullptr, source.downstream);
    }
}

} // namespace
