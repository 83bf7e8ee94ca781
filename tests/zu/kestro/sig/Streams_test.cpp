/*
 * Checks the stream interfaces from two sides: which of them an object converts to at run time,
 * and what passes between two fake end points once they are linked. The hop tests link a source's
 * record to a sink's record, push down, pull up and then unlink, comparing logged calls, addresses
 * and received contents. A stream is usable when both value type and timing match; otherwise each
 * side is left with a null stream pointer, and push and pull return false.
 */
#include "zu/kestro/sig/Streams.h"

#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/Hop.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/StreamDataType.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using namespace zu::kestro;
using testsupport::CallLog;
using testsupport::FakeEndPoint;
using zu::vor::AbsTime;
using zu::vor::NarrowString;

namespace {

// The comparison is for the exact type, so a signed type of the same width fails too.
static_assert(std::is_same<std::underlying_type_t<StreamDataType>, std::uint32_t>::value,
              "configuration can give any 32-bit code");
// With a fixed underlying type, an enum can hold each value of that type, named or not. The cast
// of 9 in the hop test below relies on this.
static_assert(std::is_same<std::underlying_type_t<StreamBaseType::EscapeCommand>, std::uint32_t>::value,
              "an unknown escape command travels as it is");

// Appends a name for each of T's four interfaces that s converts to, in a fixed order, so results
// can be compared as whole vectors. The label t is plain text and takes no part in the casts. A
// null s adds nothing, because dynamic_cast of a null pointer gives null.
template <typename T>
void AddCasts(IStream* s, const std::string& t, std::vector<std::string>& out) {
    if (dynamic_cast<IWritable<T>*>(s) != nullptr) {
        out.push_back("IWritable<" + t + ">");
    }
    if (dynamic_cast<IReadable<T>*>(s) != nullptr) {
        out.push_back("IReadable<" + t + ">");
    }
    if (dynamic_cast<ITimeWritable<T>*>(s) != nullptr) {
        out.push_back("ITimeWritable<" + t + ">");
    }
    if (dynamic_cast<ITimeReadable<T>*>(s) != nullptr) {
        out.push_back("ITimeReadable<" + t + ">");
    }
}

// Every one of the sixteen interfaces that s converts to.
std::vector<std::string> CastsOf(IStream* s) {
    std::vector<std::string> out;
    // Four value types times four interfaces give the sixteen. The label for NarrowString is
    // "string", and callers must use the same word in their expected names.
    AddCasts<VarData>(s, "VarData", out);
    AddCasts<double>(s, "double", out);
    AddCasts<bool>(s, "bool", out);
    AddCasts<NarrowString>(s, "string", out);
    return out;
}

// Expects exactly one name from each stream. For double with timing, getWritable must give just
// "ITimeWritable<double>": an object that also implemented a readable or untimed interface would
// list a second name and fail.
template <typename T, bool Timed>
void ExpectOwnCastsOnly(const std::string& t) {
    CallLog log;
    FakeEndPoint<T, Timed> fake("f", log);
    const std::string timing = Timed ? "ITime" : "I";
    EXPECT_EQ(std::vector<std::string>{timing + "Writable<" + t + ">"}, CastsOf(fake.getWritable()));
    EXPECT_EQ(std::vector<std::string>{timing + "Readable<" + t + ">"}, CastsOf(fake.getReadable()));
}

} // namespace

TEST(Streams, EachTypeAndTimingConvertsOnlyToItsOwnInterface) {
    ExpectOwnCastsOnly<VarData, false>("VarData");
    ExpectOwnCastsOnly<VarData, true>("VarData");
    ExpectOwnCastsOnly<double, false>("double");
    ExpectOwnCastsOnly<double, true>("double");
    ExpectOwnCastsOnly<bool, false>("bool");
    ExpectOwnCastsOnly<bool, true>("bool");
    ExpectOwnCastsOnly<NarrowString, false>("string");
    ExpectOwnCastsOnly<NarrowString, true>("string");
    // Without a stream there are no casts, and asking is harmless.
    EXPECT_EQ(std::vector<std::string>{}, CastsOf(nullptr));
}

// The wiring tests rely on the fake keeping the contract: a face it lacks is null, and the
// connect calls that would use it answer null and keep nothing.
TEST(Streams, AnItemWithoutAFaceAnswersNullForIt) {
    CallLog log;
    FakeEndPoint<double, false> sinkOnly("k", log, testsupport::k_SinkFace);
    FakeEndPoint<double, false> sourceOnly("s", log, testsupport::k_SourceFace);
    FakeEndPoint<double, false> both("b", log);

    EXPECT_EQ(nullptr, sinkOnly.getSource());
    EXPECT_EQ(nullptr, sinkOnly.getRequestSource());
    EXPECT_EQ(nullptr, sinkOnly.getReadable());
    // The argument is an end point with both faces, so the null answer comes from the face
    // sinkOnly lacks and not from a poor partner.
    EXPECT_EQ(nullptr, sinkOnly.connectOutput(&both));
    EXPECT_EQ(nullptr, sinkOnly.connectRequestOutput(&both));
    EXPECT_EQ(nullptr, sinkOnly.downstream);
    EXPECT_EQ(static_cast<ISink*>(&sinkOnly), sinkOnly.getSink());

    EXPECT_EQ(nullptr, sourceOnly.getSink());
    EXPECT_EQ(nullptr, sourceOnly.getWritable());
    EXPECT_EQ(nullptr, sourceOnly.connectInput(&both));
    EXPECT_EQ(nullptr, sourceOnly.connectRequestInput(&both));
    EXPECT_EQ(nullptr, sourceOnly.upstream);
    EXPECT_EQ(nullptr, sourceOnly.requestUpstream);
    EXPECT_EQ(static_cast<ISource*>(&sourceOnly), sourceOnly.getSource());

    // The flags in the wiring record follow the faces: a sink alone is an input, a source alone an
    // output.
    EXPECT_EQ(sig::k_FlagInput, sinkOnly.record.streamInfo.flags);
    EXPECT_EQ(sig::k_FlagOutput, sourceOnly.record.streamInfo.flags);
}

// A direct hop between two fakes: the call order of the wiring's link and unlink, and every
// value, payload and time passed on by reference, whatever the escape command.
TEST(Streams, AHopCarriesTheCallersObjects) {
    struct Case {
        bool request;
        std::vector<std::string> linkCalls;
    };
    // On a full hop the source connects first and asks the sink for its writable, then the sink
    // connects and asks the source for its readable. A request hop lacks that last step, so the
    // sink has nothing to pull from.
    const Case cases[] = {
        {false, {"s.connectOutput", "k.getWritable", "k.connectInput", "s.getReadable"}},
        {true, {"s.connectRequestOutput", "k.getWritable", "k.connectRequestInput"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request ? "request hop" : "full hop");
        CallLog log;
        FakeEndPoint<NarrowString, true> s("s", log);
        FakeEndPoint<NarrowString, true> k("k", log);
        testsupport::LinkHop(s.record, k.record, c.request);
        EXPECT_EQ(c.linkCalls, log.names());
        EXPECT_EQ(static_cast<ISink*>(&k), s.record.output);
        // The sink's record keeps the source in one of two fields, input for a full hop and
        // requestInput for a request hop, and the other stays null. The source's record uses
        // output for both.
        EXPECT_EQ(c.request ? nullptr : static_cast<ISource*>(&s), k.record.input);
        EXPECT_EQ(c.request ? static_cast<IRequestSource*>(static_cast<ISource*>(&s)) : nullptr,
                  k.record.requestInput);

        log.clear();
        const NarrowString value("text");
        const VarData payload(true);
        const AbsTime time(77);
        // These are ASSERTs because the indexed reads below need all three calls to be logged.
        ASSERT_TRUE(s.push(value, time));
        ASSERT_TRUE(s.pushEscape(static_cast<StreamBaseType::EscapeCommand>(9), payload, time));
        ASSERT_TRUE(s.pushBreak(time));
        ASSERT_EQ(3u, log.calls.size());
        EXPECT_EQ(&value, log.calls[0].value);
        EXPECT_EQ(&time, log.calls[0].time);
        EXPECT_EQ(&payload, log.calls[1].payload);
        EXPECT_EQ(9u, log.calls[1].command);
        EXPECT_EQ(&time, log.calls[2].time);
        // The log is checked for addresses, received for contents: entry 0 is the value, entry 2
        // the break with its time of 77.
        ASSERT_EQ(3u, k.received.size());
        EXPECT_STREQ("text", k.received[0].value.c_str());
        EXPECT_TRUE(AbsTime(77) == k.received[2].time);

        // Only a full hop lets the sink pull.
        s.hasValue = true;
        s.value = NarrowString("pulled");
        s.valueTime = AbsTime(5);
        NarrowString got;
        AbsTime at(0);
        // On the request hop the pull must fail and leave got as it was constructed, which the
        // next line checks.
        EXPECT_EQ(!c.request, k.pull(got, at));
        EXPECT_STREQ(c.request ? "" : "pulled", got.c_str());

        log.clear();
        testsupport::UnlinkHop(s.record, k.record);
        // Both kinds of hop are taken down by the same two calls, source side first.
        EXPECT_EQ((std::vector<std::string>{"s.disconnectOutput", "k.disconnectInput"}), log.names());
        EXPECT_FALSE(s.record.isConnected());
        EXPECT_FALSE(k.record.isConnected());
        // Once unlinked, the source has no stream left, so a push reports false.
        EXPECT_FALSE(s.push(value, time));
    }
}

namespace {

// A source of timed doubles linked to a sink of another type or timing finds no stream there,
// and the sink finds none to pull from.
template <typename T, bool Timed>
void ExpectNoStreamBetween() {
    CallLog log;
    FakeEndPoint<double, true> s("s", log);
    FakeEndPoint<T, Timed> k("k", log);
    // The source has a value ready, so a failing pull can only come from the missing stream.
    s.hasValue = true;
    testsupport::LinkHop(s.record, k.record, false);
    // Linking itself goes through without an error; the mismatch shows as null stream pointers on
    // both sides.
    EXPECT_EQ(nullptr, s.out);
    EXPECT_EQ(nullptr, k.in);
    EXPECT_FALSE(s.push(1.0));
    T value{};
    AbsTime time(0);
    EXPECT_FALSE(k.pull(value, time));
    EXPECT_TRUE(k.received.empty());
}

} // namespace

TEST(Streams, AStreamOfAnotherTypeOrTimingIsNoStream) {
    // Against a source of timed doubles, the first sink differs in timing alone and the other two
    // in type alone, so either difference is enough. VarData gets no special treatment: a double
    // is not converted to it on the way.
    ExpectNoStreamBetween<double, false>();
    ExpectNoStreamBetween<bool, true>();
    ExpectNoStreamBetween<VarData, true>();
}
