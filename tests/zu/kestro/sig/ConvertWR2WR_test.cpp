#include "zu/kestro/sig/ConvertWR2WR.h"

#include "support/TextOf.h"
#include "support/wiring/ConverterChain.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/Hop.h"
#include "support/wiring/NoLiveNodes.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"

#include <gtest/gtest.h>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::FakeEndPoint;
using testsupport::LinkChain;
using testsupport::Text;
using testsupport::UnlinkChain;
using zu::vor::AbsTime;
using zu::vor::NarrowString;

namespace {

using UntimedConverter = testsupport::NoLiveNodes;

} // namespace

// An untimed string source and a bool sink, joined through VarData by two converters, as the
// wiring joins two types that are both other than VarData.
TEST_F(UntimedConverter, StringToBoolThroughVarData) {
    CallLog log;
    FakeEndPoint<NarrowString, false> source("source", log);
    FakeEndPoint<bool, false> sink("sink", log);
    auto* first = new ConvertWR2WR<NarrowString, VarData>;
    auto* second = new ConvertWR2WR<VarData, bool>;
    LinkChain({&source.record, first, second, &sink.record});

    struct Case {
        const char* text;
        bool value;
    };
    for (const Case& c : {Case{"on", true}, Case{"TRUE", true}, Case{"0", false}, Case{"2.5", true},
                          Case{"off", false}, Case{"", false}}) {
        SCOPED_TRACE(c.text);
        sink.received.clear();
        source.push(NarrowString(c.text));
        ASSERT_EQ(1u, sink.received.size());
        EXPECT_EQ(c.value, sink.received[0].value);

        source.hasValue = true;
        source.value = NarrowString(c.text);
        bool value = !c.value;
        AbsTime unused(0);
        EXPECT_TRUE(sink.pull(value, unused));
        EXPECT_EQ(c.value, value);
    }

    UnlinkChain({&source.record, first, second, &sink.record});
}

// A time-stamped sink of the right value type is not an untimed one: no out, writes vanish.
TEST_F(UntimedConverter, ATimedSinkGetsNothing) {
    CallLog log;
    FakeEndPoint<double, true> timed("timed", log);
    auto* c = new ConvertWR2WR<VarData, double>;
    c->connectOutput(timed.getSink());
    EXPECT_EQ(nullptr, c->out);
    c->write(VarData(1.0));
    EXPECT_TRUE(timed.received.empty());
    c->disconnectOutput();
    c->release();
}
