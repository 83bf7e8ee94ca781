// The output item's value road over the real wiring: a client's write (client deadband, to the
// source, cached until the source can be written, a memory tag's own value) and a client's read.
#include "zu/monads/tag/OutputDataItem.h"

#include "TagWiringTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace tagtest;
using namespace zu::monads::tag;
using testsupport::FakeEndPoint;
using testsupport::k_BothFaces;
using testsupport::k_SinkFace;
using testsupport::k_SourceFace;

std::pair<VarData, VarData> Initially() {
    return {Id(k_InitializeAttribute), Code(k_InitialValueCode)};
}
std::pair<VarData, VarData> InitialValue(double v) {
    return {Id(k_InitialValueAttribute), VarData(v)};
}
// Without a source the tag keeps its own value, and the prototype settles the type of that value.
// The default 0.0 makes it a double and is added only if the caller brought no prototype.
VarData MemoryTag(Entries more = {}) {
    VarData set = V2(more);
    if (!set.contains(Id(k_PrototypeAttribute))) {
        set.set(Id(k_PrototypeAttribute), VarData(0.0));
    }
    return set;
}

// Width 2.0: 0.02 of the default raw range. A dropped write reaches neither source, cache nor
// readers.
TEST_F(WiredTagTest, ClientDeadbandDropsWritesTooCloseToTheCachedValue) {
    const struct {
        const char* name;
        bool source;
    } cases[] = {{"memory tag", false}, {"writable source", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pump();
        // Locals go in reverse order: the client end first, then the tag, then the end points and
        // last the log they were built on.
        testsupport::CallLog log;
        FakeEndPoint<double, true> source("source", log, k_SinkFace);
        FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
        FakeEndPoint<double, true> writer("writer", log, k_SourceFace);
        wired.slave = &source.record;
        const Entries more = {
            {Id(k_ClientUpdateDeadbandAttribute), VarData(0.02)}, Initially(), InitialValue(10.0), UpFront()};
        // UpFront lets the tag connect without waiting for a client's message, so no pump is
        // needed before the writes.
        TagPtr tag = make(c.source ? QrxTag(more) : MemoryTag(more));
        ClientEnd client(*tag);
        ASSERT_TRUE(client.addReader(reader.record));
        ASSERT_TRUE(client.addWriter(writer.record));
        source.received.clear();

        // 11 is 1.0 away from the cached 10, less than the width of 2.0, so nothing moves. The
        // cache keeps the initial value with its time 1234.5.
        ASSERT_TRUE(writer.push(11.0, AbsTime(1)));
        EXPECT_EQ(Texts{}, Seen(reader));
        EXPECT_EQ(Texts{}, Seen(source));
        EXPECT_EQ("10@1234.5", Cached(*tag));

        // 12 is exactly 2.0 away, and a distance equal to the width is enough. The memory tag
        // publishes and caches it at once; the tag with a source passes it on and keeps 10,
        // because the source has not reported the new value.
        ASSERT_TRUE(writer.push(12.0, AbsTime(2)));
        EXPECT_EQ(c.source ? Texts{} : Texts{"12@2"}, Seen(reader));
        EXPECT_EQ(c.source ? Texts{"12@2"} : Texts{}, Seen(source));
        EXPECT_EQ(c.source ? "10@1234.5" : "12@2", Cached(*tag));
    }
}

// Engineering 50.0 is raw 5.0; the value comes back to readers only when the source reports it.
TEST_F(WiredTagTest, AWriteGoesReverseScaledToAWritableSourceAndNowhereElse) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> source("source", log, k_BothFaces);
    FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
    FakeEndPoint<double, true> writer("writer", log, k_SourceFace);
    wired.slave = &source.record;
    TagPtr tag = make(QrxTag({{Id(k_ScalingAttribute), Scaling(false)}}));
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addReader(reader.record));
    ASSERT_TRUE(client.addWriter(writer.record));
    // One message for the reader and one for the writer; once they are handled, the source's
    // writing side is connected.
    EXPECT_EQ(2, pump());
    // Whatever connecting sent to the reader is dropped, so the empty list below speaks of the
    // write alone.
    reader.received.clear();
    ASSERT_TRUE(writer.push(50.0, AbsTime(3)));
    EXPECT_EQ(Texts{"5@3"}, Seen(source));
    EXPECT_EQ(Texts{}, Seen(reader));
    EXPECT_EQ("none", Cached(*tag));
}

// The order of the steps matters: the write comes before the pump that connects the source's
// writing side. Until then 50 waits in the cache in engineering units; the connection then sends
// it out reverse scaled, 50 becoming 5, with the time 9 of the write.
TEST_F(WiredTagTest, AWriteBeforeTheWritingSideConnectsIsCachedThenWrittenWithItsTime) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> source("source", log, k_SinkFace);
    FakeEndPoint<double, true> writer("writer", log, k_SourceFace);
    wired.slave = &source.record;
    TagPtr tag = make(QrxTag({{Id(k_ScalingAttribute), Scaling(false)}}));
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addWriter(writer.record)); // its message is still queued
    ASSERT_TRUE(writer.push(50.0, AbsTime(9)));
    EXPECT_EQ("50@9", Cached(*tag));
    EXPECT_EQ(Texts{}, Seen(source));
    EXPECT_EQ(1, pump());
    EXPECT_EQ(Texts{"5@9"}, Seen(source));
}

// Scaled back and forth: coercion clamps the written value, and the quality shows the side the
// way back clamped it.
TEST_F(WiredTagTest, AMemoryTagTakesItsWritesThroughItsScaling) {
    // In the first case 150 is clamped to 100 and the quality becomes 0x400; 50 lies in range and
    // brings it back to 0x0. The third write changes the time but not the quality, so just the
    // value goes out. Without a scaler 150 passes as it is, and the quality is published once,
    // after the first value.
    const struct {
        const char* name;
        Entries more;
        Texts seen;
        const char* cached;
    } cases[] = {
        {"coercion",
         {{Id(k_ScalingAttribute), Scaling(true)}},
         {"100@1", "q:0x400", "50@2", "q:0x0", "50@3"},
         "50@3"},
        {"no scaler", {}, {"150@1", "q:0x0", "50@2", "50@3"}, "50@3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CallLog log;
        FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
        FakeEndPoint<double, true> writer("writer", log, k_SourceFace);
        TagPtr tag = make(MemoryTag(c.more));
        ClientEnd client(*tag);
        ASSERT_TRUE(client.addReader(reader.record));
        ASSERT_TRUE(client.addWriter(writer.record));
        ASSERT_TRUE(writer.push(150.0, AbsTime(1)));
        ASSERT_TRUE(writer.push(50.0, AbsTime(2)));
        ASSERT_TRUE(writer.push(50.0, AbsTime(3))); // an equal value too
        EXPECT_EQ(c.seen, Seen(reader));
        EXPECT_EQ(c.cached, Cached(*tag));
        // Joining clients to a memory tag queues nothing, as there is no source to connect.
        EXPECT_EQ(0, pump());
    }
}

// The prototype makes the tag's value narrow text. The written double is converted before it is
// published and cached, so the reader and the cache both hold the text 2.5 with the time of the
// write.
TEST_F(WiredTagTest, ANarrowTextTagStoresAWrittenDoubleAsText) {
    testsupport::CallLog log;
    FakeEndPoint<VarData, true> reader("reader", log, k_SinkFace);
    FakeEndPoint<VarData, true> writer("writer", log, k_SourceFace);
    TagPtr tag = make(V2({{Id(k_PrototypeAttribute), VarData("")}}));
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addReader(reader.record));
    ASSERT_TRUE(client.addWriter(writer.record));
    ASSERT_TRUE(writer.push(VarData(2.5), AbsTime(1)));
    EXPECT_EQ((Texts{"s:2.5@1", "q:0x0"}), Seen(reader));
    EXPECT_EQ("s:2.5@1", Cached<VarData>(*tag));
}

TEST_F(WiredTagTest, AMemoryTagAnswersAReadWithItsValueAndTheWritesTime) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
    FakeEndPoint<double, true> writer("writer", log, k_SourceFace);
    TagPtr tag = make(MemoryTag());
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addReader(reader.record));
    ASSERT_TRUE(client.addWriter(writer.record));
    // Start values that differ from the expected answer, so a pull that reports success without
    // filling them fails.
    double v = -1.0;
    AbsTime t(0);
    EXPECT_FALSE(reader.pull(v, t)); // no value yet
    ASSERT_TRUE(writer.push(5.0, AbsTime(4)));
    ASSERT_TRUE(reader.pull(v, t));
    EXPECT_EQ(5.0, v);
    EXPECT_EQ(AbsTime(4), t);
}

// A source tag's read pulls the source: without a readable it answers false whatever is cached.
TEST_F(WiredTagTest, ASourceTagWithoutReadableAnswersNoRead) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> source("source", log, k_SinkFace);
    FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
    wired.slave = &source.record;
    TagPtr tag = make(QrxTag({Initially(), InitialValue(10.0), UpFront()}));
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addReader(reader.record));
    double v = -1.0;
    AbsTime t(0);
    EXPECT_FALSE(reader.pull(v, t));
    EXPECT_EQ("10@1234.5", Cached(*tag));
}

// An unchanged value is neither pushed nor published, and the answer keeps the older time; a
// changed one is taken.
TEST_F(WiredTagTest, AReadTakesTheSourcesValueUnlessItIsUnchanged) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> source("source", log, k_SourceFace);
    FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
    Hold(source, 10.0, AbsTime(1));
    wired.slave = &source.record;
    TagPtr tag = make(QrxTag());
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addReader(reader.record));
    // The one message connects the reading side, and the held 10 arrives with its time, followed
    // by the quality.
    EXPECT_EQ(1, pump());
    EXPECT_EQ((Texts{"10@1", "q:0x0"}), Seen(reader));
    reader.received.clear();

    // The value stays 10 and just its time moves from 1 to 2. The tag counts this as unchanged, so
    // the pull answers with the cached time 1 and the reader is pushed nothing.
    source.valueTime = AbsTime(2);
    double v = -1.0;
    AbsTime t(0);
    ASSERT_TRUE(reader.pull(v, t));
    EXPECT_EQ(10.0, v);
    EXPECT_EQ(AbsTime(1), t);
    EXPECT_EQ(Texts{}, Seen(reader));

    // With a new value the pull also updates the tag: the reader that asked gets the answer and a
    // pushed 12@3 as well.
    source.value = 12.0;
    source.valueTime = AbsTime(3);
    ASSERT_TRUE(reader.pull(v, t));
    EXPECT_EQ(12.0, v);
    EXPECT_EQ(AbsTime(3), t);
    EXPECT_EQ(Texts{"12@3"}, Seen(reader));
}

TEST_F(WiredTagTest, AReadOfAnOffScanTagStillTakesTheSourcesValue) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> source("source", log, k_SourceFace);
    FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
    wired.slave = &source.record;
    TagPtr tag = make(QrxTag({{Id(k_OnScanAttribute), VarData(false)}, UpFront()}));
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addReader(reader.record));
    // Set after the tag has connected, so the 3@5 seen by the reader comes from the pull. Being
    // off scan does not stop a client's read.
    Hold(source, 3.0, AbsTime(5));
    double v = -1.0;
    AbsTime t(0);
    ASSERT_TRUE(reader.pull(v, t));
    EXPECT_EQ(3.0, v);
    EXPECT_EQ(AbsTime(5), t);
    EXPECT_EQ((Texts{"3@5", "q:0x0"}), Seen(reader));
}

// A double's NaN is never equal, so it is taken; the variant comparison counts it equal to any
// number, so a variant tag keeps its number.
TEST_F(WiredTagTest, ANaNPulledFromTheSource) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    {
        testsupport::CallLog log;
        FakeEndPoint<double, true> source("source", log, k_SourceFace);
        FakeEndPoint<double, true> reader("reader", log, k_SinkFace);
        wired.slave = &source.record;
        TagPtr tag = make(QrxTag({Initially(), InitialValue(10.0), UpFront()}));
        ClientEnd client(*tag);
        ASSERT_TRUE(client.addReader(reader.record));
        // 10 is cached at this point, and NaN differs from it as a double, so the pull counts as a
        // change and is published too.
        Hold(source, nan, AbsTime(6));
        double v = 0.0;
        AbsTime t(0);
        ASSERT_TRUE(reader.pull(v, t));
        EXPECT_TRUE(std::isnan(v));
        EXPECT_EQ(AbsTime(6), t);
        EXPECT_EQ(Texts{"nan@6"}, Seen(reader));
    }
    {
        testsupport::CallLog log;
        FakeEndPoint<VarData, true> source("source", log, k_SourceFace);
        FakeEndPoint<VarData, true> reader("reader", log, k_SinkFace);
        wired.slave = &source.record;
        TagPtr tag = make(QrxTag(
            {{Id(k_PrototypeAttribute), VarData(3u, 0.0)}, Initially(), InitialValue(10.0), UpFront()}));
        ClientEnd client(*tag);
        ASSERT_TRUE(client.addReader(reader.record));
        Hold(source, VarData(nan), AbsTime(6));
        VarData v;
        AbsTime t(0);
        ASSERT_TRUE(reader.pull(v, t));
        EXPECT_EQ("d:10", Show(v)); // the initial value keeps its sub-kind
        // The old time comes back as well: NaN counted as equal to 10, so the answer is the cached
        // pair.
        EXPECT_EQ(AbsTime(1234.5), t);
        EXPECT_EQ(Texts{}, Seen(reader));
    }
}

} // namespace
