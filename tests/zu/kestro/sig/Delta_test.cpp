/*
 * Pushes values, breaks and escapes through a change filter linked between a fake source and a
 * fake sink, and compares what reaches the sink with the expected texts. The filter holds a last
 * value and a mark that it has one: a write passes when there is none or the values differ, a
 * break clears the mark, and escapes leave both alone. Table tests run each row through Run in the
 * untimed and the timed form. The later tests build a Chain themselves, because they depend on the
 * order of linking, unlinking and pushing: a source seeds the last value when it is linked, and
 * unlinking the output forgets it.
 */
#include "zu/kestro/sig/Delta.h"

#include "support/NoLiveValues.h"
#include "support/wiring/AdapterChain.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/HookedEndPoint.h"
#include "support/wiring/Hop.h"
#include "support/wiring/ShowValue.h"
#include "support/wiring/StreamCalls.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::FakeEndPoint;
using testsupport::HookedEndPoint;
using testsupport::LinkHop;
using testsupport::Show;
using testsupport::UnlinkHop;
using zu::vor::AbsTime;
using zu::vor::NarrowString;

namespace {

using Command = StreamBaseType::EscapeCommand;

// Timed selects the class, so one test body written against Filter covers both forms.
template <typename T, bool Timed>
using Filter = std::conditional_t<Timed, DeltaTW<T>, DeltaW<T>>;

// One push into the filter: a value, a break or an escape.
template <typename T>
struct Step {
    // Only 'w' uses value and only 'e' uses command; the helpers below fill the unused one with a
    // default.
    char kind; // 'w', 'b' or 'e'
    T value;
    std::uint32_t command;
};
// T is deduced from the argument here, whereas B and E take no T and need it spelled out, as in
// B<double>().
template <typename T>
Step<T> W(T v) {
    return Step<T>{'w', v, 0};
}
template <typename T>
Step<T> B() {
    return Step<T>{'b', T{}, 0};
}
template <typename T>
Step<T> E(std::uint32_t command) {
    return Step<T>{'e', T{}, command};
}

// Timed stands first so that callers can name it alone and leave F and T to deduction. The untimed
// form still takes a time, which lets the callers stay the same for both.
template <bool Timed, typename F, typename T>
void Push(F& filter, const Step<T>& step, const AbsTime& time) {
    switch (step.kind) {
    case 'w':
        testsupport::WriteTo<Timed>(filter, step.value, time);
        break;
    case 'b':
        testsupport::WriteBreakTo<Timed>(filter, time);
        break;
    default:
        // The payload is the command number as a double, in a temporary that lives only for this
        // call. Run therefore checks an escape by its number and never by the payload's address.
        testsupport::WriteEscapeTo<Timed>(filter, static_cast<Command>(step.command),
                                          VarData(static_cast<double>(step.command)), time);
    }
}

// What reached a fake, as texts: the value, "break" or "escape N".
template <typename T>
std::vector<std::string> Arrived(const std::vector<testsupport::Received<T>>& received) {
    // Order is kept and dropped steps leave no gap: writes of 1, 1 and 2 around no break give
    // {"1", "2"}.
    std::vector<std::string> out;
    for (const auto& r : received) {
        if (r.op == "write") {
            out.push_back(Show(r.value));
        } else if (r.op == "writeBreak") {
            out.push_back("break");
        } else {
            out.push_back("escape " + std::to_string(r.command));
        }
    }
    return out;
}

// source -> filter -> sink; the source answers reads with what the test sets.
template <typename T, bool Timed, typename Sink = FakeEndPoint<T, Timed>>
using Chain = testsupport::AdapterChain<Filter<T, Timed>, FakeEndPoint<T, Timed>, Sink>;

// Pushes the steps into a filter without last value, each with a time of its own, and answers
// what arrived. Whatever passes must reach the sink as the caller's own value and time objects.
template <typename T, bool Timed>
std::vector<std::string> Run(const std::vector<Step<T>>& steps) {
    Chain<T, Timed> c;
    // All times are made before the first push, since a vector that grows may move its elements
    // and the addresses compared below have to stay put.
    std::vector<AbsTime> times;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        times.push_back(AbsTime(static_cast<int>(1000 + i)));
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::size_t before = c.log.calls.size();
        Push<Timed>(*c.adapter, steps[i], times[i]);
        // A dropped step logs no call, so there is nothing to compare here; a step dropped by
        // mistake shows up in the returned list instead. A step that passes must log exactly one
        // call.
        if (c.log.calls.size() > before) {
            const testsupport::Call& call = c.log.calls.back();
            EXPECT_EQ(1u, c.log.calls.size() - before) << "step " << i;
            if (steps[i].kind == 'w') {
                // Comparing addresses rather than contents proves that the filter hands on the
                // caller's object and not its stored copy.
                EXPECT_EQ(&steps[i].value, call.value) << "step " << i;
            }
            if (Timed) {
                EXPECT_EQ(&times[i], call.time) << "step " << i;
            }
        }
    }
    return Arrived(c.sink.received);
}

// A row lists in arrived only the steps that pass, in order, so a missing entry means that step is
// expected to be dropped.
template <typename T>
struct Case {
    const char* name;
    std::vector<Step<T>> steps;
    std::vector<std::string> arrived;
};

template <typename T>
void ExpectTable(const std::vector<Case<T>>& cases) {
    for (const Case<T>& c : cases) {
        SCOPED_TRACE(c.name);
        // Both forms must give the same list although each step has a different time, so a new
        // time alone never makes a value pass. The extra parentheses keep the comma in the
        // template arguments from splitting the macro's arguments.
        EXPECT_EQ(c.arrived, (Run<T, false>(c.steps))) << "untimed";
        EXPECT_EQ(c.arrived, (Run<T, true>(c.steps))) << "timed";
    }
}

// TearDown runs once the locals of the test body are gone, so a node still counted then was never
// released. A filter made with new must be released inside its test.
class ChangeFilter : public testsupport::NoLiveValues {
protected:
    void TearDown() override {
        EXPECT_EQ(0, LiveWiringNodes());
        NoLiveValues::TearDown();
    }
};

// NaN compares unequal to everything, itself included, so a filter that looks for equality sees a
// change each time.
const double k_NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST_F(ChangeFilter, Doubles) {
    // In the -0.0 row the two -0.0 after 0.0 are dropped, 1.0 passes, the next -0.0 differs from
    // 1.0 and passes with its sign, and the closing 0.0 is dropped against it. In the escape row
    // the second 1.0 is still dropped, so the escape before it did not clear the last value.
    ExpectTable<double>({
        {"repeats are dropped", {W(1.0), W(1.0), W(2.0), W(2.0), W(1.0)}, {"1", "2", "1"}},
        {"the first value passes, also the start value", {W(0.0), W(0.0)}, {"0"}},
        {"a break lets an equal value pass", {W(1.0), B<double>(), W(1.0)}, {"1", "break", "1"}},
        {"every NaN passes", {W(k_NaN), W(k_NaN), W(1.0), W(k_NaN)}, {"nan", "nan", "1", "nan"}},
        {"-0.0 equals 0.0", {W(0.0), W(-0.0), W(-0.0), W(1.0), W(-0.0), W(0.0)}, {"0", "1", "-0"}},
        {"escapes of any number pass and change nothing",
         {W(1.0), E<double>(0), W(1.0), E<double>(4), E<double>(7), W(2.0)},
         {"1", "escape 0", "escape 4", "escape 7", "2"}},
        {"a break without last value", {B<double>(), W(0.0), W(0.0)}, {"break", "0"}},
    });
}

TEST_F(ChangeFilter, Bools) {
    // The leading false passes although it equals a default bool, which shows that having a last
    // value is tracked apart from the value itself.
    ExpectTable<bool>({
        {"repeats are dropped", {W(false), W(false), W(true), W(true), W(false)}, {"false", "true", "false"}},
        {"a break lets an equal value pass",
         {W(true), B<bool>(), W(true), W(true)},
         {"true", "break", "true"}},
        {"escapes change nothing", {W(true), E<bool>(2), W(true)}, {"true", "escape 2"}},
    });
}

TEST_F(ChangeFilter, StringsCompareWithoutCaseOfAsciiLetters) {
    const auto S = [](const char* text) { return W(NarrowString(text)); };
    // What arrives keeps the caller's spelling: "Pump ON" goes through unchanged and later
    // spellings are dropped, while after a break "A" arrives as "A" and not as the earlier "a". In
    // the second row only "AB" is dropped, against "ab".
    ExpectTable<NarrowString>({
        {"a case difference is dropped", {S("Pump ON"), S("pump on"), S("PUMP ON")}, {"Pump ON"}},
        {"other differences pass",
         {S("abc"), S("abd"), S("abcd"), S("ab"), S("AB"), S("")},
         {"abc", "abd", "abcd", "ab", ""}},
        // Only ASCII letters fold: Latin-1 e-acute and E-acute differ.
        {"bytes above ASCII are exact", {S("\xE9"), S("\xC9"), S("\xC9")}, {"\xE9", "\xC9"}},
        {"the empty start value passes first", {S(""), S("")}, {""}},
        {"a break lets an equal value pass", {S("a"), B<NarrowString>(), S("A")}, {"a", "break", "A"}},
    });
}

TEST_F(ChangeFilter, VariantsCompareByValueAndCountNaNAsChange) {
    const auto D = [](double v) { return W(VarData(v)); };
    // Type counts before content: 1.0, true and the text "1" all pass one after another. A null is
    // a value like others, so the first passes and a second in a row is dropped.
    ExpectTable<VarData>({
        {"repeats are dropped", {D(1.0), D(1.0), D(2.0), D(2.0), D(1.0)}, {"d:1", "d:2", "d:1"}},
        {"a change of type code passes",
         {D(1.0), W(VarData(true)), W(VarData("1")), W(VarData()), W(VarData()), D(1.0)},
         {"d:1", "b:true", "s:1", "null", "d:1"}},
        {"the null start value passes first", {W(VarData()), W(VarData())}, {"null"}},
        {"NaN after a number passes", {D(5.0), D(k_NaN)}, {"d:5", "d:nan"}},
        {"a number after NaN passes", {D(k_NaN), D(5.0), D(5.0)}, {"d:nan", "d:5"}},
        {"NaN after NaN passes", {D(k_NaN), D(k_NaN)}, {"d:nan", "d:nan"}},
        {"equal texts are dropped",
         {W(VarData("abc")), W(VarData("abc")), W(VarData("abd"))},
         {"s:abc", "s:abd"}},
        {"a break lets an equal value pass", {D(3.0), B<VarData>(), D(3.0)}, {"d:3", "break", "d:3"}},
    });
}

// The source's value at connection time seeds the filter; only a full input of the filter's own
// stream kind is read, once.
template <typename T, bool Timed>
void ExpectSeeding(const T& held, const T& other) {
    using Other = FakeEndPoint<T, !Timed>;
    // The two values given to ExpectSeeding must differ, or the write of other would be dropped as
    // a repeat in each row.
    struct Case {
        const char* name;
        int source;   // 0 own kind, 1 other timing, 2 request hop
        bool holds;   // whether the source answers its read
        bool dropped; // whether a first write of held is dropped
    };
    // With held 5.0 and other 6.0 the first row expects {"6"}, because the seed already counts as
    // passed; the other rows expect {"5", "6"}.
    const Case cases[] = {
        {"a held value is not passed again", 0, true, true},
        {"a read answering false seeds nothing", 0, false, false},
        {"a readable of another timing is not read", 1, true, false},
        {"a request input reads nothing", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source starts unlinked, because the seeding read happens while linking and its
        // answer has to be set up before that.
        Chain<T, Timed> chain(false, true);
        Other otherSource("other", chain.log);
        chain.source.hasValue = c.holds;
        chain.source.value = held;
        chain.source.valueTime = AbsTime(7);
        otherSource.hasValue = true;
        otherSource.value = held;
        if (c.source == 1) {
            LinkHop(otherSource.record, *chain.adapter, false);
        } else {
            LinkHop(chain.source.record, *chain.adapter, c.source == 2);
        }
        // The row whose source answers false still counts one read: the filter asks and gets
        // nothing. Checking before the first push ties the read to the linking.
        EXPECT_EQ(c.source == 0 ? 1 : 0, chain.count("source", "read") + chain.count("other", "read"));
        Push<Timed>(*chain.adapter, W(held), AbsTime(8));
        Push<Timed>(*chain.adapter, W(other), AbsTime(9));
        std::vector<std::string> expected;
        if (!c.dropped) {
            expected.push_back(Show(held));
        }
        expected.push_back(Show(other));
        EXPECT_EQ(expected, Arrived(chain.sink.received));
        // otherSource is declared after chain and so destroyed first; the link has to be undone
        // while both ends still exist.
        UnlinkHop(c.source == 1 ? otherSource.record : chain.source.record, *chain.adapter);
    }
}

TEST_F(ChangeFilter, SeedingReadAtConnection) {
    ExpectSeeding<double, false>(5.0, 6.0);
    ExpectSeeding<double, true>(5.0, 6.0);
    ExpectSeeding<bool, false>(true, false);
    ExpectSeeding<bool, true>(true, false);
    ExpectSeeding<NarrowString, false>(NarrowString("on"), NarrowString("off"));
    ExpectSeeding<NarrowString, true>(NarrowString("on"), NarrowString("off"));
    ExpectSeeding<VarData, false>(VarData(5.0), VarData(6.0));
    ExpectSeeding<VarData, true>(VarData(5.0), VarData(6.0));
}

// The seed reads with the not-set time and does not keep the time it got.
TEST_F(ChangeFilter, TimedSeedStartsFromTheNotSetTime) {
    CallLog log;
    // Replaces the fake's readable stream with one that records the time it is handed, which the
    // fake's own read does not report to the test.
    struct Probe : FakeEndPoint<double, true> {
        using FakeEndPoint::FakeEndPoint;
        IStream* getReadable() override { return &probe; }
        struct Readable : ITimeReadable<double> {
            bool read(double& v, AbsTime& time) override {
                seen = time;
                v = 5.0;
                // The answer carries 99, a time that must not turn up later: the first value to
                // arrive is stamped 100, the caller's own.
                time = AbsTime(99);
                return true;
            }
            bool readEscape(Command, VarData&, AbsTime&) override { return false; }
            // Starts at a value other than AbsTime::min, so the check below fails if no read took
            // place.
            AbsTime seen = AbsTime(1);
        } probe;
    } source("source", log);
    auto* filter = new DeltaTW<double>;
    FakeEndPoint<double, true> sink("sink", log);
    LinkHop(source.record, *filter, false);
    LinkHop(*filter, sink.record, false);
    EXPECT_TRUE(source.probe.seen == AbsTime::min);
    const AbsTime later(100);
    filter->write(5.0, later);
    EXPECT_TRUE(sink.received.empty()) << "the same value with a later stamp is dropped";
    filter->write(6.0, later);
    ASSERT_EQ(1u, sink.received.size());
    EXPECT_TRUE(sink.received[0].time == later);
    // This filter was made with new outside a Chain, so the test releases it, while source and
    // sink are still alive.
    filter->release();
}

// Without output nothing is pushed and nothing remembered; a new output starts without last value.
TEST_F(ChangeFilter, OutputLinks) {
    {
        SCOPED_TRACE("a write without output is lost and not remembered");
        Chain<double, false> c(true, false);
        c.adapter->write(5.0);
        c.adapter->writeBreak();
        c.adapter->writeEscape(StreamBaseType::k_EscapeQuality, VarData(1.0));
        LinkHop(*c.adapter, c.sink.record, false);
        c.adapter->write(5.0);
        EXPECT_EQ((std::vector<std::string>{"5"}), Arrived(c.sink.received));
    }
    {
        SCOPED_TRACE("without output a break keeps the seeded value, a write does not replace it");
        Chain<double, true> c(false, false);
        c.source.hasValue = true;
        c.source.value = 5.0;
        LinkHop(c.source.record, *c.adapter, false);
        // Had this 6.0 been remembered, or had the break cleared the seed, the 5.0 written after
        // linking would arrive. Only 6.0 does, so linking an output keeps the seed as well.
        c.adapter->write(6.0, AbsTime(1));
        c.adapter->writeBreak(AbsTime(2));
        LinkHop(*c.adapter, c.sink.record, false);
        c.adapter->write(5.0, AbsTime(3));
        c.adapter->write(6.0, AbsTime(4));
        EXPECT_EQ((std::vector<std::string>{"6"}), Arrived(c.sink.received));
    }
    {
        SCOPED_TRACE("a new output after disconnectOutput lets an equal value pass");
        Chain<double, false> c;
        c.adapter->write(1.0);
        // Unlinking is what forgets the last value. Of the two writes after the new link the first
        // passes for that reason and the second is dropped as a repeat.
        UnlinkHop(*c.adapter, c.sink.record);
        EXPECT_EQ(nullptr, c.adapter->output);
        LinkHop(*c.adapter, c.sink.record, false);
        c.adapter->write(1.0);
        c.adapter->write(1.0);
        EXPECT_EQ((std::vector<std::string>{"1", "1"}), Arrived(c.sink.received));
    }
    {
        SCOPED_TRACE("a request hop behind the filter carries values");
        Chain<VarData, false> c(true, false);
        LinkHop(*c.adapter, c.sink.record, true);
        c.adapter->write(VarData(2.0));
        c.adapter->write(VarData(2.0));
        EXPECT_EQ((std::vector<std::string>{"d:2"}), Arrived(c.sink.received));
    }
    {
        SCOPED_TRACE("a sink of another timing gets nothing");
        Chain<double, false> c(true, false);
        FakeEndPoint<double, true> timedSink("timed", c.log);
        LinkHop(*c.adapter, timedSink.record, false);
        c.adapter->write(1.0);
        EXPECT_TRUE(timedSink.received.empty());
        // timedSink goes out of scope before the chain does, so it is unlinked first.
        UnlinkHop(*c.adapter, timedSink.record);
    }
}

// The filter filters pushes only: reads go to the source's own stream, and the input can go
// without the last value going.
TEST_F(ChangeFilter, ReadsPassAndDisconnectInputKeepsTheLastValue) {
    Chain<double, false> c;
    // The filter hands out the source's own stream, so reads bypass it and cannot change its last
    // value.
    EXPECT_EQ(c.source.getReadable(), c.adapter->getReadable());
    EXPECT_EQ(static_cast<IStream*>(static_cast<IWritable<double>*>(c.adapter)), c.adapter->getWritable());
    c.adapter->write(3.0);
    UnlinkHop(c.source.record, *c.adapter);
    EXPECT_EQ(nullptr, c.adapter->getReadable());
    // Still dropped with the input gone: only a break or a lost output clears the last value, not
    // a lost input.
    c.adapter->write(3.0);
    EXPECT_EQ((std::vector<std::string>{"3"}), Arrived(c.sink.received));
}

// A write that comes back from downstream while the outer one is on its way is compared with the
// last value from before the outer write; afterwards the outer value is the last.
TEST_F(ChangeFilter, ReentrantWriteComparesWithTheEarlierLastValue) {
    using Sink = HookedEndPoint<double, false>;
    Chain<double, false, Sink> c;
    c.adapter->write(1.0);
    std::vector<double> echoes = {1.0, 3.0};
    c.sink.onPush = [&] {
        if (!echoes.empty()) {
            std::vector<double> now;
            // Emptying echoes before the loop stops the recursion. The nested 3.0 triggers onPush
            // again, and since the last value is still 1.0 at that point, another 3.0 would pass
            // again and again.
            now.swap(echoes);
            for (double v : now) {
                c.adapter->write(v);
            }
        }
    };
    c.adapter->write(2.0);
    // 1.0 came back and was dropped against 1.0; 3.0 passed, nested inside the write of 2.0.
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), Arrived(c.sink.received));
    // The outer write stores its value after the nested one has returned, so 2.0 replaces 3.0 as
    // the last value: this 2.0 is dropped and the 3.0 passes.
    c.adapter->write(2.0);
    c.adapter->write(3.0);
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "3"}), Arrived(c.sink.received));
}

// An exception from downstream passes to the caller; the filter then has a last value, with its
// earlier content.
TEST_F(ChangeFilter, DownstreamExceptionKeepsTheEarlierLastValue) {
    struct Case {
        const char* name;
        bool first;                       // whether 1.0 passed before the throw
        double dropped;                   // the last value kept: written after the throw, dropped
        std::vector<std::string> arrived; // in all, with a write of 2.0 at the end
    };
    // The sink records a value before it throws, hence "2" twice: once from the failed write and
    // once from the write at the end. The write of dropped in between leaves no entry.
    const Case cases[] = {
        {"after a value", true, 1.0, {"1", "2", "2"}},
        // No last value before: the start value 0.0 counts from then on.
        {"as the first value", false, 0.0, {"2", "2"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        using Sink = HookedEndPoint<double, true>;
        Chain<double, true, Sink> c;
        if (k.first) {
            c.adapter->write(1.0, AbsTime(1));
        }
        bool fail = true;
        c.sink.onPush = [&] {
            if (fail) {
                // Cleared before the throw, so that only the first push fails and the later ones
                // show what the filter kept.
                fail = false;
                throw std::runtime_error("sink failed");
            }
        };
        EXPECT_THROW(c.adapter->write(2.0, AbsTime(2)), std::runtime_error);
        // Dropping this write shows the order inside the filter: the mark for having a last value
        // is set before the push downstream, the value itself only after it returns. In the second
        // row the mark is thus set while the content is still 0.0.
        c.adapter->write(k.dropped, AbsTime(3));
        c.adapter->write(2.0, AbsTime(4));
        EXPECT_EQ(k.arrived, Arrived(c.sink.received));
    }
}
