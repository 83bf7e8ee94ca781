// The conversion to the tag's prototype, alone and on a tag's value road, and the rule that a
// scaler gets the value as it came.
#include "zu/monads/tag/ValueRoad.h"

#include "TagWiringTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tagtest;
using namespace zu::monads::tag;
using testsupport::FakeEndPoint;
using testsupport::k_SinkFace;
using testsupport::k_SourceFace;

class ConvertToPrototype : public testsupport::NoLiveValues {};

TEST_F(ConvertToPrototype, ChangesTypeAndNumericSubKindOnly) {
    struct Case {
        VarData prototype;
        VarData value;
        const char* result;
    };
    const Case cases[] = {
        {VarData(), VarData("abc"), "s:abc"}, // no prototype: any type passes
        {VarData(), VarData(true), "b:true"},
        {VarData(3u, 0.0), VarData(7u, 2.5), "d3:2.5"},
        {VarData(0.0), VarData(8u, 2.5), "d:2.5"},
        {VarData(1u, 0.0), VarData(2.5), "d1:2.5"},
        {VarData(4u, 0.0), VarData(2.5), "d4:2.5"},
        {VarData(7u, 0.0), VarData(2.5), "d7:2.5"},
        {VarData(8u, 0.0), VarData(5.0), "bits:0x5"}, // sub-kind 0 to 8, the number kept
        {VarData(8u, 0.0), VarData(8u, 2.5), "bits:0x2"},
        {VarData(3u, 0.0), VarData(true), "d3:1"},
        {VarData(3u, 0.0), VarData("4"), "d3:4"},
        {VarData(""), VarData(2.5), "s:2.5"},
        {VarData(false), VarData(0.0), "b:false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.prototype) + " " + Show(c.value));
        EXPECT_EQ(c.result, Show(convertToPrototype(c.prototype, c.value)));
    }
}

// Memory tags: no scaler, so a written double of sub-kind 0 becomes the prototype's sub-kind.
TEST_F(WiredTagTest, AWrittenDoubleTakesTheSubKindOfThePrototype) {
    const char* const expected[] = {"d1:2.5", "d2:2.5", "d3:2.5", "d4:2.5",
                                    "d5:2.5", "d6:2.5", "d7:2.5", "bits:0x2"};
    for (std::uint32_t subKind = 1; subKind <= 8; ++subKind) {
        SCOPED_TRACE(subKind);
        testsupport::CallLog log;
        FakeEndPoint<VarData, true> writer("writer", log, k_SourceFace);
        TagPtr tag = make(V2({{Id(k_PrototypeAttribute), VarData(subKind, 0.0)}}));
        ASSERT_EQ(nullptr, tag->getScaler());
        ClientEnd client(*tag);
        ASSERT_TRUE(client.addWriter(writer.record));
        ASSERT_TRUE(writer.push(VarData(2.5), AbsTime(1)));
        EXPECT_EQ(std::string(expected[subKind - 1]) + "@1", Cached<VarData>(*tag));
    }
}

TEST_F(WiredTagTest, ATagWithoutPrototypeTakesAnyType) {
    testsupport::CallLog log;
    FakeEndPoint<VarData, true> writer("writer", log, k_SourceFace);
    TagPtr tag = make(V2({}));
    ClientEnd client(*tag);
    ASSERT_TRUE(client.addWriter(writer.record));
    for (const VarData& v : {VarData("text"), VarData(true), VarData(5u, 1.5), VarData(u"wide")}) {
        ASSERT_TRUE(writer.push(v, AbsTime(1)));
        EXPECT_EQ(Show(v) + "@1", Cached<VarData>(*tag));
    }
}

// The scaler gets the source's value unconverted and its result is taken as it stands: a
// numeric scaler keeps the sub-kind the source sent, a bit-array scaler makes a bit array of a
// plain double.
TEST_F(WiredTagTest, AScalerGetsTheSourceValueAsSent) {
    const VarData bitMasks =
        Dict({{Id(k_InvertMaskAttribute), VarData(0x0Fu)}, {Id(k_SelectMaskAttribute), VarData(0x3Cu)}});
    const struct {
        const char* name;
        VarData prototype;
        VarData scaling;
        VarData sent;
        const char* cached;
    } cases[] = {
        {"linear on sub-kind 3", VarData(3u, 0.0), Scaling(false), VarData(5.0), "d:50@1"},
        {"bit array", VarData(0u), bitMasks, VarData(53.0), "bits:0x38@1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CallLog log;
        FakeEndPoint<VarData, true> source("source", log, k_SourceFace);
        wired.slave = &source.record;
        TagPtr tag = make(QrxTag(
            {{Id(k_PrototypeAttribute), c.prototype}, {Id(k_ScalingAttribute), c.scaling}, UpFront()}));
        ASSERT_NE(nullptr, tag->getScaler());
        ASSERT_TRUE(source.push(c.sent, AbsTime(1)));
        EXPECT_EQ(c.cached, Cached<VarData>(*tag));
    }
}

} // namespace
