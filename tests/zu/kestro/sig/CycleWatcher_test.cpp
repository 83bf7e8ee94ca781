#include "zu/kestro/sig/CycleWatcher.h"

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

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::HookedEndPoint;
using testsupport::LinkHop;
using testsupport::ReadEscapeFrom;
using testsupport::ReadFrom;
using testsupport::Show;
using testsupport::UnlinkHop;
using testsupport::WriteBreakTo;
using testsupport::WriteEscapeTo;
using testsupport::WriteTo;
using zu::vor::AbsTime;
using zu::vor::NarrowString;

namespace {

template <typename T, bool Timed>
using Guard = std::conditional_t<Timed, CycleWatcherTW<T>, CycleWatcherW<T>>;

// Three distinct values of each type.
template <typename T>
struct Values;
template <>
struct Values<double> {
    static double get(int i) { return 1.5 * i; }
};
template <>
struct Values<bool> {
    // Only two bools: 0 and 2 are false, 1 is true.
    static bool get(int i) { return i % 2 != 0; }
};
template <>
struct Values<NarrowString> {
    static NarrowString get(int i) { return NarrowString(i == 0 ? "zero" : i == 1 ? "one" : "two"); }
};
template <>
struct Values<VarData> {
    static VarData get(int i) { return VarData(1.5 * i); }
};

// source -> guard -> sink, both ends able to run an action inside a stream call.
template <typename T, bool Timed>
using Loop = testsupport::AdapterChain<Guard<T, Timed>, HookedEndPoint<T, Timed>, HookedEndPoint<T, Timed>>;

const auto k_Quality = StreamBaseType::k_EscapeQuality;
const auto k_Quality64 = StreamBaseType::k_EscapeQuality64;
const auto k_Status = StreamBaseType::k_EscapeStatus;

// What the sink got, as texts.
template <typename T>
std::vector<std::string> Arrived(const std::vector<testsupport::Received<T>>& received) {
    std::vector<std::string> out;
    for (const auto& r : received) {
        out.push_back(r.op == "write" ? Show(r.value) : r.op);
    }
    return out;
}

// A push that comes back round the loop into the guard is dropped, of each kind; the outer push
// returns normally and reaches the sink once, passed by reference; the next push passes again.
template <typename T, bool Timed>
void ExpectLoopCut() {
    const T value = Values<T>::get(1);
    const VarData payload(3.0);
    const AbsTime time(11);
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        Loop<T, Timed> loop;
        Guard<T, Timed>& guard = *loop.adapter;
        const auto push = [&] {
            switch (kind) {
            case 0:
                WriteTo<Timed>(guard, value, time);
                break;
            case 1:
                WriteBreakTo<Timed>(guard, time);
                break;
            default:
                WriteEscapeTo<Timed>(guard, k_Status, payload, time);
            }
        };
        int returned = 0;
        loop.sink.onPush = [&] {
            push();
            ++returned;
        };
        EXPECT_NO_THROW(push());
        ASSERT_EQ(1u, loop.sink.received.size());
        EXPECT_EQ(1, returned);
        const testsupport::Call& call = loop.log.calls.back();
        if (kind == 0) {
            EXPECT_EQ(&value, call.value);
        }
        if (kind == 2) {
            EXPECT_EQ(&payload, call.payload);
        }
        if (Timed) {
            EXPECT_EQ(&time, call.time);
        }
        loop.sink.onPush = nullptr;
        push();
        EXPECT_EQ(2u, loop.sink.received.size());
    }
}

// A read that comes back to the guard while it reads upstream is answered from the last
// successful read, or false with the out parameters untouched; the outer read is the upstream's.
template <typename T, bool Timed>
void ExpectReentrantRead() {
    Loop<T, Timed> loop;
    Guard<T, Timed>& guard = *loop.adapter;
    T inner = Values<T>::get(2);
    AbsTime innerTime(-1);
    bool innerAnswer = true;
    loop.source.onPull = [&] { innerAnswer = ReadFrom<Timed>(guard, inner, innerTime); };
    loop.source.hasValue = true;
    loop.source.value = Values<T>::get(0);
    loop.source.valueTime = AbsTime(40);

    T outer = Values<T>::get(2);
    AbsTime outerTime(0);
    EXPECT_TRUE(ReadFrom<Timed>(guard, outer, outerTime));
    EXPECT_FALSE(innerAnswer) << "no earlier read";
    EXPECT_EQ(Show(Values<T>::get(2)), Show(inner));
    EXPECT_TRUE(innerTime == AbsTime(-1));
    EXPECT_EQ(Show(Values<T>::get(0)), Show(outer));
    EXPECT_EQ(1, loop.count("source", "read"));
    // The upstream filled the caller's own out parameters.
    EXPECT_EQ(static_cast<const void*>(&outer), loop.log.calls.back().value);

    loop.source.value = Values<T>::get(1);
    loop.source.valueTime = AbsTime(50);
    EXPECT_TRUE(ReadFrom<Timed>(guard, outer, outerTime));
    EXPECT_TRUE(innerAnswer);
    EXPECT_EQ(Show(Values<T>::get(0)), Show(inner));
    EXPECT_EQ(Show(Values<T>::get(1)), Show(outer));
    if (Timed) {
        EXPECT_TRUE(innerTime == AbsTime(40));
        EXPECT_TRUE(outerTime == AbsTime(50));
    } else {
        EXPECT_TRUE(innerTime == AbsTime(-1)) << "an untimed read leaves the time alone";
    }

    // An upstream read answering false changes neither the last read nor its validity.
    loop.source.hasValue = false;
    loop.source.valueTime = AbsTime(60);
    EXPECT_FALSE(ReadFrom<Timed>(guard, outer, outerTime));
    EXPECT_TRUE(innerAnswer);
    EXPECT_EQ(Show(Values<T>::get(1)), Show(inner));
    if (Timed) {
        EXPECT_TRUE(innerTime == AbsTime(50));
    }
    EXPECT_EQ(3, loop.count("source", "read"));
}

class LoopGuard : public testsupport::NoLiveValues {
protected:
    void TearDown() override {
        EXPECT_EQ(0, LiveWiringNodes());
        NoLiveValues::TearDown();
    }
};

} // namespace

TEST_F(LoopGuard, ReturningPushIsDropped) {
    ExpectLoopCut<double, false>();
    ExpectLoopCut<double, true>();
    ExpectLoopCut<bool, false>();
    ExpectLoopCut<bool, true>();
    ExpectLoopCut<NarrowString, false>();
    ExpectLoopCut<NarrowString, true>();
    ExpectLoopCut<VarData, false>();
    ExpectLoopCut<VarData, true>();
}

TEST_F(LoopGuard, ReturningReadAnswersTheLastRead) {
    ExpectReentrantRead<double, false>();
    ExpectReentrantRead<double, true>();
    ExpectReentrantRead<bool, false>();
    ExpectReentrantRead<bool, true>();
    ExpectReentrantRead<NarrowString, false>();
    ExpectReentrantRead<NarrowString, true>();
    ExpectReentrantRead<VarData, false>();
    ExpectReentrantRead<VarData, true>();
}

// The escape cache keeps the first answer per command, with its time in the timed form; a command
// never read answers false and leaves the out parameters alone.
TEST_F(LoopGuard, ReturningEscapeReadAnswersTheFirstReadOfItsCommand) {
    Loop<VarData, true> loop;
    auto& guard = *loop.adapter;
    auto command = k_Quality64;
    VarData inner(-1.0);
    AbsTime innerTime(-1);
    bool innerAnswer = false;
    loop.source.onPull = [&] { innerAnswer = guard.readEscape(command, inner, innerTime); };

    VarData outer;
    AbsTime outerTime(0);
    loop.source.escapes[k_Quality64] = VarData(1.0);
    loop.source.valueTime = AbsTime(10);
    EXPECT_TRUE(guard.readEscape(k_Quality64, outer, outerTime));
    EXPECT_FALSE(innerAnswer);
    EXPECT_EQ("d:-1", Show(inner));
    EXPECT_TRUE(innerTime == AbsTime(-1));

    loop.source.escapes[k_Quality64] = VarData(2.0);
    loop.source.valueTime = AbsTime(20);
    EXPECT_TRUE(guard.readEscape(k_Quality64, outer, outerTime));
    EXPECT_EQ("d:2", Show(outer));
    EXPECT_TRUE(outerTime == AbsTime(20));
    EXPECT_TRUE(innerAnswer);
    EXPECT_EQ("d:1", Show(inner)) << "the first answer, not the latest";
    EXPECT_TRUE(innerTime == AbsTime(10));

    // Inside a read of another command: the cache answers only for what it holds.
    command = k_Status;
    inner = VarData(-1.0);
    loop.source.escapes[k_Quality] = VarData(3.0);
    EXPECT_TRUE(guard.readEscape(k_Quality, outer, outerTime));
    EXPECT_FALSE(innerAnswer) << "never read";
    EXPECT_EQ("d:-1", Show(inner));

    // read and readEscape share the reading flag.
    command = k_Quality64;
    loop.source.hasValue = true;
    EXPECT_TRUE(guard.read(outer, outerTime));
    EXPECT_TRUE(innerAnswer);
    EXPECT_EQ("d:1", Show(inner));
}

// The untimed form keeps its first answers too.
TEST_F(LoopGuard, UntimedEscapeCacheKeepsTheFirstAnswer) {
    Loop<double, false> loop;
    auto& guard = *loop.adapter;
    loop.source.escapes[k_Quality] = VarData(5.0);
    VarData payload;
    EXPECT_TRUE(guard.readEscape(k_Quality, payload));
    VarData inner;
    bool innerAnswer = false;
    loop.source.onPull = [&] { innerAnswer = guard.readEscape(k_Quality, inner); };
    loop.source.escapes[k_Quality] = VarData(6.0);
    EXPECT_TRUE(guard.readEscape(k_Quality, payload));
    EXPECT_TRUE(innerAnswer);
    EXPECT_EQ("d:5", Show(inner));
    EXPECT_EQ("d:6", Show(payload));
}

// The two directions have separate flags: a write during a read and a read during a write pass.
TEST_F(LoopGuard, WriteDuringReadAndReadDuringWritePass) {
    Loop<double, true> loop;
    auto& guard = *loop.adapter;
    loop.source.hasValue = true;
    loop.source.value = 7.0;
    loop.source.valueTime = AbsTime(70);
    loop.source.onPull = [&] {
        loop.source.onPull = nullptr;
        guard.write(1.0, AbsTime(1));
    };
    double v = 0;
    AbsTime t(0);
    EXPECT_TRUE(guard.read(v, t));
    EXPECT_EQ((std::vector<std::string>{"1"}), Arrived(loop.sink.received));

    bool innerAnswer = false;
    double inner = 0;
    AbsTime innerTime(0);
    loop.sink.onPush = [&] {
        loop.sink.onPush = nullptr;
        innerAnswer = guard.read(inner, innerTime);
    };
    guard.write(2.0, AbsTime(2));
    EXPECT_TRUE(innerAnswer);
    EXPECT_EQ(7.0, inner);
    EXPECT_EQ(2, loop.count("source", "read"));
}

// After an exception from either side the flags are clear: the next push and read pass.
TEST_F(LoopGuard, ExceptionsPassAndLeaveTheFlagsClear) {
    struct Case {
        const char* name;
        int thrower; // 0 the sink on a push, 1 the source on a read, 2 the source on an escape read
    };
    const Case cases[] = {{"downstream push", 0}, {"upstream read", 1}, {"upstream escape read", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loop<NarrowString, false> loop;
        auto& guard = *loop.adapter;
        loop.source.hasValue = true;
        loop.source.value = NarrowString("up");
        loop.source.escapes[k_Quality] = VarData(1.0);
        bool fail = true;
        const auto maybeThrow = [&] {
            if (fail) {
                fail = false;
                throw std::runtime_error("neighbour failed");
            }
        };
        NarrowString value("x");
        VarData payload;
        if (c.thrower == 0) {
            loop.sink.onPush = maybeThrow;
            EXPECT_THROW(guard.write(NarrowString("down")), std::runtime_error);
        } else {
            loop.source.onPull = maybeThrow;
            if (c.thrower == 1) {
                EXPECT_THROW(guard.read(value), std::runtime_error);
            } else {
                EXPECT_THROW(guard.readEscape(k_Quality, payload), std::runtime_error);
            }
        }
        guard.write(NarrowString("again"));
        EXPECT_EQ("again", Arrived(loop.sink.received).back());
        const int reads = loop.count("source", "read");
        EXPECT_TRUE(guard.read(value));
        EXPECT_EQ(reads + 1, loop.count("source", "read")) << "the read went upstream";
        EXPECT_EQ("up", Show(value));
        EXPECT_TRUE(guard.readEscape(k_Quality, payload));
        EXPECT_EQ("d:1", Show(payload));
    }
}

// The last read survives a new input; through a request input, or none, reads answer false.
TEST_F(LoopGuard, InputLinks) {
    Loop<double, true> loop;
    auto& guard = *loop.adapter;
    loop.source.hasValue = true;
    loop.source.value = 4.0;
    loop.source.valueTime = AbsTime(4);
    double v = 0;
    AbsTime t(0);
    EXPECT_TRUE(guard.read(v, t));
    UnlinkHop(loop.source.record, guard);
    EXPECT_FALSE(guard.read(v, t));

    HookedEndPoint<double, true> next("next", loop.log);
    next.hasValue = true;
    next.value = 9.0;
    next.valueTime = AbsTime(9);
    double inner = 0;
    AbsTime innerTime(0);
    bool innerAnswer = false;
    next.onPull = [&] { innerAnswer = guard.read(inner, innerTime); };
    LinkHop(next.record, guard, false);
    EXPECT_EQ(0, loop.count("next", "read")) << "connecting reads nothing";
    EXPECT_TRUE(guard.read(v, t));
    EXPECT_EQ(9.0, v);
    EXPECT_TRUE(innerAnswer);
    EXPECT_EQ(4.0, inner);
    EXPECT_TRUE(innerTime == AbsTime(4));
    UnlinkHop(next.record, guard);

    // A request input: pushes and control pass, reads do not.
    LinkHop(loop.source.record, guard, true);
    VarData payload;
    loop.source.escapes[k_Quality] = VarData(1.0);
    EXPECT_FALSE(guard.read(v, t));
    EXPECT_FALSE(guard.readEscape(k_Quality, payload, t));
    EXPECT_EQ(1, loop.count("source", "read"));
    EXPECT_EQ(0, loop.count("source", "readEscape"));
    guard.activate();
    EXPECT_EQ(1, loop.count("source", "activate"));
    guard.write(1.0, AbsTime(1));
    EXPECT_EQ(1u, loop.sink.received.size());
    UnlinkHop(loop.source.record, guard);
}

// The guard is its own readable and writable stream; only its own kind of neighbour stream is kept.
TEST_F(LoopGuard, FacesAndStreamKinds) {
    Loop<bool, false> loop;
    auto& guard = *loop.adapter;
    EXPECT_EQ(static_cast<IStream*>(static_cast<IReadable<bool>*>(&guard)), guard.getReadable());
    EXPECT_EQ(static_cast<IStream*>(static_cast<IWritable<bool>*>(&guard)), guard.getWritable());
    EXPECT_NE(nullptr, dynamic_cast<IReadable<bool>*>(guard.getReadable()));
    EXPECT_NE(nullptr, dynamic_cast<IWritable<bool>*>(guard.getWritable()));
    UnlinkHop(loop.source.record, guard);
    UnlinkHop(guard, loop.sink.record);

    HookedEndPoint<bool, true> timed("timed", loop.log);
    timed.hasValue = true;
    LinkHop(timed.record, guard, false);
    LinkHop(guard, timed.record, false);
    bool v = false;
    EXPECT_FALSE(guard.read(v));
    guard.write(true);
    EXPECT_TRUE(timed.received.empty());
    EXPECT_EQ(0, loop.count("timed", "read"));
    UnlinkHop(timed.record, guard);
    UnlinkHop(guard, timed.record);
}

// Without output pushes are dropped and leave the flags clear; a later output gets the next push.
TEST_F(LoopGuard, NoOutput) {
    Loop<VarData, false> loop(true, false);
    auto& guard = *loop.adapter;
    guard.write(VarData(1.0));
    guard.writeBreak();
    guard.writeEscape(k_Quality, VarData(1.0));
    LinkHop(guard, loop.sink.record, true);
    guard.write(VarData(2.0));
    EXPECT_EQ((std::vector<std::string>{"d:2"}), Arrived(loop.sink.received));
    UnlinkHop(guard, loop.sink.record);
    guard.write(VarData(3.0));
    EXPECT_EQ(1u, loop.sink.received.size());
}
