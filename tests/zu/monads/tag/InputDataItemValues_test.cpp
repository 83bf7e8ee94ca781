// The input item's value road over the real wiring: source values, the current value, quality
// and status read when the source connects, the source pulling what clients wrote, and the
// cached value written to the source.
#include "zu/monads/tag/InputDataItem.h"

#include "TagWiringTestSupport.h"

#include "zu/monads/tag/IValueCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tagtest;
using namespace zu::monads::tag;
using testsupport::FakeEndPoint;
using testsupport::k_BothFaces;
using testsupport::k_SinkFace;
using testsupport::k_SourceFace;
using zu::kestro::StreamBaseType;

TEST_F(WiredTagTest, OffScanSourceValuesAreDroppedButABreakStillClearsTheValue) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> source("source", log, k_SourceFace);
    FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
    Hold(source, 3.0, AbsTime(20));
    wired.slave = &source.record;
    TagPtr tag = make(QrxTag({{Id(k_OnScanAttribute), VarData(false)},
                              UpFront(),
                              {Id(k_InitializeAttribute), Code(k_InitialValueCode)},
                              {Id(k_InitialValueAttribute), VarData(7.0)}}));
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addReader(reader.record));
    ASSERT_TRUE(tag->getInputItem()->hasReadableStream());
    EXPECT_TRUE(Called(log, "source.deactivate"));
    EXPECT_FALSE(Called(log, "source.activate"));
    EXPECT_FALSE(Called(log, "source.read")); // no current value off scan

    ASSERT_TRUE(source.push(9.0, AbsTime(30)));
    EXPECT_TRUE(reader.received.empty());
    EXPECT_EQ("7@1234.5", Cached(*tag));
    EXPECT_EQ(0u, qualityOf(*tag));

    ASSERT_TRUE(source.pushBreak(AbsTime(40)));
    EXPECT_EQ((Texts{"q:0x40", "break@40"}), Seen(reader));
    EXPECT_EQ("none", Cached(*tag));
    EXPECT_EQ(0, pump());
}

// Width 1.0 (0.01 of the default engineering range); a hardware deadband connects up front.
TEST_F(WiredTagTest, HardwareDeadbandAgainstTheCachedValue) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> source("source", log, k_SourceFace);
    FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
    wired.slave = &source.record;
    TagPtr tag = make(QrxTag({{Id(k_HardwareUpdateDeadbandAttribute), VarData(0.01)}}));
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addReader(reader.record));
    struct Step {
        double raw;
        Texts seen;
        const char* cached;
    };
    const Step steps[] = {
        {10.0, {"10@1", "q:0x0"}, "10@1"}, // the first value passes whatever it is
        {10.5, {}, "10@1"},
        {9.5, {}, "10@1"},
        {11.0, {"11@4"}, "11@4"},
    };
    double seconds = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.raw);
        reader.received.clear();
        ASSERT_TRUE(source.push(s.raw, AbsTime(seconds++)));
        EXPECT_EQ(s.seen, Seen(reader));
        EXPECT_EQ(s.cached, Cached(*tag));
    }
}

TEST_F(WiredTagTest, CoercionAboveTheRangePublishesHighLimitedWithTheClampedValue) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> source("source", log, k_SourceFace);
    FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
    wired.slave = &source.record;
    TagPtr tag = make(QrxTag({{Id(k_ScalingAttribute), Scaling(true)}, UpFront()}));
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addReader(reader.record));
    ASSERT_TRUE(source.push(20.0, AbsTime(1)));
    EXPECT_EQ((Texts{"100@1", "q:0x400"}), Seen(reader));
    reader.received.clear();
    ASSERT_TRUE(source.push(5.0, AbsTime(2)));
    EXPECT_EQ((Texts{"50@2", "q:0x0"}), Seen(reader));
    EXPECT_EQ("50@2", Cached(*tag));
}

// The reader's message connects the source; before the connect returns, the tag has taken the
// source's current value with the source's time.
TEST_F(WiredTagTest, ASourceHoldingAValueIsTakenWhenItConnects) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> source("source", log, k_SourceFace);
    FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
    Hold(source, 3.0, AbsTime(77));
    wired.slave = &source.record;
    TagPtr tag = make(QrxTag({{Id(k_ScalingAttribute), Scaling(false)}}));
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addReader(reader.record));
    EXPECT_TRUE(reader.received.empty());
    EXPECT_EQ(1, pump());
    EXPECT_EQ((std::vector<std::string>{"new(\\\\.\\Src\\T)", "connectInput"}), wired.log.calls);
    EXPECT_EQ((Texts{"30@77", "q:0x0"}), Seen(reader));
    EXPECT_EQ("30@77", Cached(*tag));
    const Texts names = log.names();
    const auto activated = std::find(names.begin(), names.end(), "source.activate");
    EXPECT_NE(names.end(), std::find(activated, names.end(), "source.read")); // activated, then read
}

// The 64-bit quality is asked first; the 32-bit one only when the source has none.
TEST_F(WiredTagTest, TheSourcesQualityAndStatusAreAskedWhenItConnects) {
    VarData wide;
    wide.setUInt64(0x100000004ull);
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, VarData>> escapes;
        std::vector<std::uint32_t> asked;
        Texts seen;
        std::uint32_t high;
    };
    const Case cases[] = {
        {"both qualities and a status",
         {{2, wide}, {0, VarData(16.0)}, {3, VarData(5.0)}},
         {2, 3},
         {"q:0x44", "st:5"},
         1},
        {"32-bit quality and a status",
         {{0, VarData(16.0)}, {3, VarData(5.0)}},
         {2, 0, 3},
         {"q:0x50", "st:5"},
         0},
        {"none", {}, {2, 0, 3}, {"q:0x40"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pump(); // what the last case's reader posted when it left
        testsupport::CallLog log;
        FakeEndPoint<double, true> source("source", log, k_SourceFace);
        FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
        for (const auto& e : c.escapes) {
            source.escapes[e.first] = e.second;
        }
        wired.slave = &source.record;
        TagPtr tag = make(QrxTag());
        ClientEnd client(*tag);
        ASSERT_TRUE(client.addReader(reader.record));
        log.clear();
        EXPECT_EQ(1, pump());
        std::vector<std::uint32_t> asked;
        for (const testsupport::Call& call : log.calls) {
            if (call.who == "source" && call.op == "readEscape") {
                asked.push_back(call.command);
            }
        }
        EXPECT_EQ(c.asked, asked);
        EXPECT_EQ(c.seen, Seen(reader));
        VarData q;
        AbsTime t;
        tag->getOutputEscape(StreamBaseType::k_EscapeQuality64, q, t);
        EXPECT_EQ(c.high, q.getUInt64High());
    }
}

// Only a source whose stream the item cannot take can be joined without a readable: the wiring
// would put a converter between them, so the two are joined directly here.
TEST_F(WiredTagTest, ASourceWithoutReadableIsAskedNothing) {
    testsupport::CallLog log;
    FakeEndPoint<double, false> source("source", log, k_SourceFace);
    TagPtr tag = make(QrxTag());
    log.clear();
    Join(&source, tag->getInputItem()->getDataItem());
    EXPECT_EQ((Texts{"source.connectOutput", "source.getReadable", "source.activate"}), log.names());
    EXPECT_EQ("none", Cached(*tag));
    Unjoin(&source, tag->getInputItem()->getDataItem());
}

// The source pulls what a writer holds, scaled back to raw, with the writer's time; nothing is
// cached. A writer that only pushes (request link) has nothing to pull.
TEST_F(WiredTagTest, TheSourcePullsTheWritersValueScaledBack) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> source("source", log, k_BothFaces);
    FakeEndPoint<double, true> writer("writer", log, k_SourceFace);
    FakeEndPoint<double, true> pusher("pusher", log, k_SourceFace);
    Hold(writer, 50.0, AbsTime(8));
    pusher.hasValue = true;
    pusher.value = 60.0;
    wired.slave = &source.record;
    TagPtr tag = make(QrxTag({{Id(k_ScalingAttribute), Scaling(false)}, UpFront()}));
    auto* pulled = dynamic_cast<zu::kestro::ITimeReadable<double>*>(
        tag->getInputItem()->getDataItem()->getSource()->getReadable());
    ASSERT_NE(nullptr, pulled);
    double v = -1.0;
    AbsTime t(0);
    EXPECT_FALSE(pulled->read(v, t)); // no output item yet
    {
        ClientEnd client(*tag);
        ASSERT_TRUE(client.addWriter(pusher.record, true));
        EXPECT_FALSE(pulled->read(v, t));
        EXPECT_EQ(-1.0, v);
        client.removeWriter(pusher.record);
        ASSERT_TRUE(client.addWriter(writer.record));
        ASSERT_TRUE(pulled->read(v, t));
        EXPECT_EQ(5.0, v);
        EXPECT_EQ(AbsTime(8), t);
        EXPECT_EQ("none", Cached(*tag));
    }
    EXPECT_EQ(0, pump());
}

TEST_F(WiredTagTest, ConnectingTheWritingSideWritesTheCachedValueRawWithItsTime) {
    const struct {
        const char* name;
        bool initial;
        Texts written;
    } cases[] = {
        {"cached 50", true, {"5@1234.5"}},
        {"nothing cached", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pump(); // what the last case's writer posted when it left
        testsupport::CallLog log;
        FakeEndPoint<double, true> source("source", log, k_SinkFace);
        FakeEndPoint<double, true> writer("writer", log, k_SourceFace);
        wired.slave = &source.record;
        VarData attributes = QrxTag({{Id(k_ScalingAttribute), Scaling(false)}});
        if (c.initial) {
            attributes.set(Id(k_InitializeAttribute), Code(k_InitialValueCode));
            attributes.set(Id(k_InitialValueAttribute), VarData(50.0));
        }
        TagPtr tag = make(attributes);
        ClientEnd client(*tag);
        ASSERT_TRUE(client.addWriter(writer.record));
        EXPECT_EQ(1, pump());
        EXPECT_TRUE(tag->getInputItem()->hasWritableStream());
        EXPECT_EQ(c.written, Seen(source));
    }
}

} // namespace
