// Tags end to end through the real wiring: readers and writers joined to the output item's record
// as the tree joins them, sources joined to the input item by the tag's own connection.
#include "zu/monads/tag/TagMonad.h"

#include "TagWiringTestSupport.h"

#include "zu/kestro/sig/WiringNodeCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tagtest;
using namespace zu::monads::tag;
using testsupport::FakeEndPoint;
using testsupport::k_BothFaces;
using testsupport::k_SinkFace;
using testsupport::k_SourceFace;
using Calls = std::vector<std::string>;

// The second reader splices a splitter in: the first reader sees the re-wiring flag around it.
TEST_F(WiredTagTest, AMemoryTagWithAWriterAndTwoReaders) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> first("first", log, k_SinkFace);
    FakeEndPoint<double, true> second("second", log, k_SinkFace);
    FakeEndPoint<double, true> writer("writer", log, k_SourceFace);
    TagPtr tag = make(V2({{Id(k_PrototypeAttribute), VarData(0.0)}}));
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addReader(first.record));
    ASSERT_TRUE(client.addReader(second.record));
    ASSERT_TRUE(client.addWriter(writer.record));
    ASSERT_TRUE(writer.push(5.0, AbsTime(1)));
    ASSERT_TRUE(writer.push(6.0, AbsTime(2)));
    EXPECT_EQ((Texts{"rw:1", "rw:0", "5@1", "q:0x0", "6@2"}), Seen(first));
    EXPECT_EQ((Texts{"5@1", "q:0x0", "6@2"}), Seen(second));
    EXPECT_EQ("6@2", Cached(*tag));
    double v = 0.0;
    AbsTime t(0);
    ASSERT_TRUE(second.pull(v, t)); // through the splitter
    EXPECT_EQ(6.0, v);
    EXPECT_EQ(AbsTime(2), t);
    EXPECT_EQ(0, pump()); // a memory tag connects nothing
}

// Readers and writers come and go; the tag follows the first reader, the writer and the last
// reader with its source connection, never a splice.
TEST_F(WiredTagTest, AnOnDemandSourceTagFollowsItsClients) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> source("source", log, k_BothFaces);
    FakeEndPoint<double, true> first("first", log, k_SinkFace);
    FakeEndPoint<double, true> second("second", log, k_SinkFace);
    FakeEndPoint<double, true> writer("writer", log, k_SourceFace);
    Hold(source, 4.0, AbsTime(2));
    wired.slave = &source.record;
    VarData scaling = Scaling(false);
    TagPtr tag = make(QrxTag({{Id(k_ScalingAttribute), scaling}}));
    ClientEnd client(*tag);
    IInputDataItem& input = *tag->getInputItem();

    ASSERT_TRUE(client.addReader(first.record));
    EXPECT_EQ(1, pump());
    EXPECT_EQ((Calls{"new(\\\\.\\Src\\T)", "connectInput"}), wired.log.calls);
    EXPECT_EQ((Texts{"40@2", "q:0x0"}), Seen(first));

    ASSERT_TRUE(client.addReader(second.record)); // a splice: escape 4 around it, no message
    EXPECT_EQ(0, pump());
    ASSERT_TRUE(source.push(6.0, AbsTime(3)));
    EXPECT_EQ((Texts{"40@2", "q:0x0", "rw:1", "rw:0", "60@3"}), Seen(first));
    EXPECT_EQ((Texts{"60@3"}), Seen(second));
    client.removeReader(second.record);
    EXPECT_EQ(0, pump());
    EXPECT_TRUE(input.hasReadableStream());

    ASSERT_TRUE(client.addWriter(writer.record));
    EXPECT_EQ(1, pump());
    EXPECT_EQ("connectOutput", wired.log.calls.back());
    EXPECT_EQ((Texts{"6@3"}), Seen(source)); // the cached 60, raw, with its time

    client.removeReader(first.record);
    EXPECT_EQ(1, pump());
    EXPECT_EQ("disconnectInput", wired.log.calls.back());
    EXPECT_FALSE(input.hasReadableStream());
    EXPECT_TRUE(input.hasWritableStream());

    client.removeWriter(writer.record);
    EXPECT_EQ(1, pump());
    EXPECT_EQ("disconnectOutput", wired.log.calls.back());
    EXPECT_FALSE(input.hasWritableStream());
    EXPECT_EQ(8u, qualityOf(*tag));
}

// The source's double stream reaches the variant item through a converter and takes the
// prototype's sub-kind on the way in.
TEST_F(WiredTagTest, ADoubleSourceFeedsAVariantTagThroughAConverter) {
    testsupport::CallLog log;
    FakeEndPoint<double, true> source("source", log, k_SourceFace);
    FakeEndPoint<VarData, true> reader("reader", log, k_SinkFace);
    wired.slave = &source.record;
    const int before = zu::kestro::sig::LiveWiringNodes();
    TagPtr tag = make(QrxTag({{Id(k_PrototypeAttribute), VarData(3u, 0.0)}, UpFront()}));
    EXPECT_LT(before, zu::kestro::sig::LiveWiringNodes()); // a converter (and the loop guard)
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addReader(reader.record));
    ASSERT_TRUE(source.push(2.5, AbsTime(7)));
    EXPECT_EQ((Texts{"d3:2.5@7", "q:0x0"}), Seen(reader));
    EXPECT_EQ("d3:2.5@7", Cached<VarData>(*tag));
}

} // namespace
