// An end point for wiring tests: a data item with its connection record, a sink face and a
// source face (each on or off), and the writable and readable stream of one value type T in one
// timing. Every call that reaches it is recorded in a shared log with the addresses of the
// objects it was given; values, breaks and escapes pushed into it are also kept as copies.
//
// As upstream end of a hop it finds the sink's writable stream of its own type and timing and
// pushes there (push, pushBreak, pushEscape); as downstream end of a full hop it finds the
// source's readable stream and pulls from it (pull, pullEscape). What its own readable stream
// answers is set through hasValue, value, valueTime and escapes.
#pragma once

#include "support/wiring/CallLog.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/ITimeGroup.h"
#include "zu/kestro/sig/StreamDataType.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace testsupport {

// The stream type code of each value type.
template <typename T>
struct StreamCode;
// The primary template stays undefined, so constructing a fake of a value type without a
// specialisation fails to compile instead of yielding a record with a wrong code.
template <>
struct StreamCode<VarData> {
    static constexpr zu::kestro::StreamDataType value = zu::kestro::k_StreamVarData;
};
template <>
struct StreamCode<double> {
    static constexpr zu::kestro::StreamDataType value = zu::kestro::k_StreamDouble;
};
template <>
struct StreamCode<bool> {
    static constexpr zu::kestro::StreamDataType value = zu::kestro::k_StreamBool;
};
template <>
struct StreamCode<zu::vor::NarrowString> {
    static constexpr zu::kestro::StreamDataType value = zu::kestro::k_StreamString;
};

// Which faces a fake has.
constexpr unsigned k_SinkFace = 1;
// Faces are bits and combine: with k_BothFaces, 3 & 1 and 3 & 2 are both non-zero, so hasSink and
// hasSource are both true.
constexpr unsigned k_SourceFace = 2;
constexpr unsigned k_BothFaces = 3;

// One value, break or escape that was pushed into a fake.
template <typename T>
struct Received {
    std::string op;
    // Filled by write alone; a break or an escape leaves it value-initialised.
    T value{};
    // Stays AbsTime(0) in an untimed fake, whose stream calls carry no time.
    zu::vor::AbsTime time = zu::vor::AbsTime(0);
    VarData payload;
    std::uint32_t command = 0;
};

// Both streams refer back to the fake that built them, and the record is given its address. A
// copied fake would keep streams that report into the original, so hand fakes on by reference.
template <typename T, bool Timed>
class FakeEndPoint : public zu::kestro::IDataItem, public zu::kestro::ISource, public zu::kestro::ISink {
public:
    using AbsTime = zu::vor::AbsTime;
    using Command = zu::kestro::StreamBaseType::EscapeCommand;
    using Writable = std::conditional_t<Timed, zu::kestro::ITimeWritable<T>, zu::kestro::IWritable<T>>;
    using Readable = std::conditional_t<Timed, zu::kestro::ITimeReadable<T>, zu::kestro::IReadable<T>>;

    // The record has T on both sides, the flags of the faces and timing, and extraFlags.
    FakeEndPoint(std::string name_, CallLog& log_, unsigned faces_ = k_BothFaces,
                 zu::kestro::sig::StreamFlags extraFlags = 0)
        : name(std::move(name_)), log(log_), faces(faces_),
          record(this, StreamCode<T>::value, FlagsOf(faces_) | extraFlags), writable(*this), readable(*this) {
    }

    bool hasSink() const { return (faces & k_SinkFace) != 0; }
    bool hasSource() const { return (faces & k_SourceFace) != 0; }

    // ---- IDataItem
    zu::kestro::ISink* connectInput(zu::kestro::ISource* source) override {
        // Logged before the face is tested, so a refused connection shows in the log as well.
        log.add(name, "connectInput").argument = source;
        if (!hasSink()) {
            return nullptr;
        }
        // Asks the source for its stream during linking, so a fake source logs getReadable right
        // after this connectInput. The cast gives null for a stream of another value type or
        // timing; the hop is still accepted, and pull then answers false.
        upstream = source;
        requestUpstream = nullptr;
        in = source != nullptr ? dynamic_cast<Readable*>(source->getReadable()) : nullptr;
        return this;
    }
    zu::kestro::ISink* connectRequestInput(zu::kestro::IRequestSource* requestSource) override {
        log.add(name, "connectRequestInput").argument = requestSource;
        if (!hasSink()) {
            return nullptr;
        }
        // A request hop offers no readable stream, so in is cleared and pull answers false.
        // Clearing the other pointer here and in connectInput keeps at most one of upstream and
        // requestUpstream set.
        upstream = nullptr;
        requestUpstream = requestSource;
        in = nullptr;
        return this;
    }
    zu::kestro::ISink* getSink() override { return hasSink() ? this : nullptr; }
    zu::kestro::ISource* connectOutput(zu::kestro::ISink* sink) override {
        log.add(name, "connectOutput").argument = sink;
        return keepOutput(sink) ? this : nullptr;
    }
    zu::kestro::ISource* getSource() override { return hasSource() ? this : nullptr; }
    zu::kestro::IRequestSource* connectRequestOutput(zu::kestro::ISink* sink) override {
        log.add(name, "connectRequestOutput").argument = sink;
        // ISource converts to IRequestSource, so full and request hops hand out the same object,
        // and calls arriving through either interface reach the same overrides.
        return keepOutput(sink) ? static_cast<zu::kestro::ISource*>(this) : nullptr;
    }
    zu::kestro::IRequestSource* getRequestSource() override {
        return hasSource() ? static_cast<zu::kestro::ISource*>(this) : nullptr;
    }
    // Forgets both kinds of upstream, so it undoes either connect call. The neighbour is not told;
    // whoever unlinks the hop must disconnect the other end itself.
    void disconnectInput() override {
        log.add(name, "disconnectInput");
        upstream = nullptr;
        requestUpstream = nullptr;
        in = nullptr;
    }
    // Later pushes answer false; what was already received or logged stays.
    void disconnectOutput() override {
        log.add(name, "disconnectOutput");
        downstream = nullptr;
        out = nullptr;
    }
    // The test owns the fake.
    void release() override { log.add(name, "release"); }

    // ---- ISource
    void activate() override { log.add(name, "activate"); }
    void deactivate() override { log.add(name, "deactivate"); }
    // Reaches the log as an address and a command only. Unlike writeEscape on the stream, it adds
    // nothing to received, so the payload's content is not kept.
    void escape(zu::kestro::IRequestSource::EscapeCommand command, const VarData& payload) override {
        Call& c = log.add(name, "escape");
        c.command = command;
        c.payload = &payload;
    }
    zu::kestro::IStream* getReadable() override {
        log.add(name, "getReadable");
        return hasSource() ? &readable : nullptr;
    }
    zu::kestro::ITimeGroup* getTimeGroup() override {
        log.add(name, "getTimeGroup");
        return group;
    }

    // ---- ISink
    zu::kestro::IStream* getWritable() override {
        log.add(name, "getWritable");
        return hasSink() ? &writable : nullptr;
    }
    // Only logs the new group; getTimeGroup goes on answering the group the test has set.
    void onTimeGroupChange(zu::kestro::ITimeGroup* newGroup) override {
        log.add(name, "onTimeGroupChange").argument = newGroup;
    }

    // ---- Pushing downstream and pulling upstream; false without a stream of the own kind.
    bool push(const T& v, const AbsTime& time = AbsTime(0)) {
        // Null before linking, after disconnectOutput, and when the sink gave no writable stream
        // of this type and timing. A true answer means the call was made, not that the far end got
        // it.
        if (out == nullptr) {
            return false;
        }
        // The branch must be chosen at compile time: out has a different type for each timing, and
        // the call with the other signature would not compile.
        if constexpr (Timed) {
            out->write(v, time);
        } else {
            (void)time;
            out->write(v);
        }
        return true;
    }
    bool pushBreak(const AbsTime& time = AbsTime(0)) {
        if (out == nullptr) {
            return false;
        }
        if constexpr (Timed) {
            out->writeBreak(time);
        } else {
            (void)time;
            out->writeBreak();
        }
        return true;
    }
    bool pushEscape(Command command, const VarData& payload, const AbsTime& time = AbsTime(0)) {
        if (out == nullptr) {
            return false;
        }
        if constexpr (Timed) {
            out->writeEscape(command, payload, time);
        } else {
            (void)time;
            out->writeEscape(command, payload);
        }
        return true;
    }
    // False means either no stream or a stream without a value; check in to tell them apart. In an
    // untimed fake, time is left as the caller passed it.
    bool pull(T& v, AbsTime& time) {
        if (in == nullptr) {
            return false;
        }
        if constexpr (Timed) {
            return in->read(v, time);
        } else {
            (void)time;
            return in->read(v);
        }
    }
    bool pullEscape(Command command, VarData& payload, AbsTime& time) {
        if (in == nullptr) {
            return false;
        }
        if constexpr (Timed) {
            return in->readEscape(command, payload, time);
        } else {
            (void)time;
            return in->readEscape(command, payload);
        }
    }

    // ---- The two streams.
    class UntimedWritable : public zu::kestro::IWritable<T> {
    public:
        explicit UntimedWritable(FakeEndPoint& f) : fake(f) {}
        // got logs the address and returns the new entry of received, into which the value is
        // copied at once, because the reference is not kept beyond the call.
        void write(const T& v) override { fake.got("write", &v, nullptr, nullptr, 0).value = v; }
        void writeBreak() override { fake.got("writeBreak", nullptr, nullptr, nullptr, 0); }
        void writeEscape(Command command, const VarData& payload) override {
            fake.got("writeEscape", nullptr, &payload, nullptr, command).payload = payload;
        }

    private:
        FakeEndPoint& fake;
    };
    class TimedWritable : public zu::kestro::ITimeWritable<T> {
    public:
        explicit TimedWritable(FakeEndPoint& f) : fake(f) {}
        void write(const T& v, const AbsTime& time) override {
            // The address of time goes to the log for identity checks, while got also copies the
            // time into both records.
            fake.got("write", &v, nullptr, &time, 0).value = v;
        }
        void writeBreak(const AbsTime& time) override { fake.got("writeBreak", nullptr, nullptr, &time, 0); }
        void writeEscape(Command command, const VarData& payload, const AbsTime& time) override {
            fake.got("writeEscape", nullptr, &payload, &time, command).payload = payload;
        }

    private:
        FakeEndPoint& fake;
    };
    class UntimedReadable : public zu::kestro::IReadable<T> {
    public:
        explicit UntimedReadable(FakeEndPoint& f) : fake(f) {}
        bool read(T& v) override {
            // Logs the address of the caller's variable, which shows whether an adapter passed its
            // own caller's variable on or read into one of its own.
            fake.log.add(fake.name, "read").value = &v;
            // Without a value v stays untouched. A read does not consume the value: it is answered
            // again until the test changes hasValue or value.
            if (fake.hasValue) {
                v = fake.value;
            }
            return fake.hasValue;
        }
        bool readEscape(Command command, VarData& payload) override {
            Call& c = fake.log.add(fake.name, "readEscape");
            c.payload = &payload;
            c.command = command;
            return fake.answerEscape(command, payload);
        }

    private:
        FakeEndPoint& fake;
    };
    class TimedReadable : public zu::kestro::ITimeReadable<T> {
    public:
        explicit TimedReadable(FakeEndPoint& f) : fake(f) {}
        bool read(T& v, AbsTime& time) override {
            Call& c = fake.log.add(fake.name, "read");
            c.value = &v;
            c.time = &time;
            if (fake.hasValue) {
                v = fake.value;
                time = fake.valueTime;
            }
            return fake.hasValue;
        }
        bool readEscape(Command command, VarData& payload, AbsTime& time) override {
            Call& c = fake.log.add(fake.name, "readEscape");
            c.payload = &payload;
            c.time = &time;
            c.command = command;
            // For a command without an answer, payload and time both keep what the caller had in
            // them.
            if (!fake.answerEscape(command, payload)) {
                return false;
            }
            // Escapes have no time of their own; they share valueTime with the values.
            time = fake.valueTime;
            return true;
        }

    private:
        FakeEndPoint& fake;
    };

    std::string name;
    // Held by reference, so the log must outlive the fake; a chain therefore declares its log
    // before its end points.
    CallLog& log;
    unsigned faces;
    zu::kestro::sig::ConnectionInfo record;

    // What this fake's readable stream answers.
    bool hasValue = false;
    T value{};
    AbsTime valueTime = AbsTime(0);
    // Answers to readEscape by command; a command without an entry is answered false.
    std::map<std::uint32_t, VarData> escapes;
    // What getTimeGroup answers.
    zu::kestro::ITimeGroup* group = nullptr;

    // What reached the writable stream, in order.
    std::vector<Received<T>> received;

    // What the fake keeps of its neighbours.
    zu::kestro::ISource* upstream = nullptr;
    zu::kestro::IRequestSource* requestUpstream = nullptr;
    zu::kestro::ISink* downstream = nullptr;
    // Points into the neighbour and is not owned. Disconnect before the neighbour goes if this
    // fake may still push.
    Writable* out = nullptr;
    Readable* in = nullptr;

    // The timing picks one class for each stream, so a cast to the other timing's interface fails
    // and a neighbour of the wrong timing ends up without a stream.
    std::conditional_t<Timed, TimedWritable, UntimedWritable> writable;
    std::conditional_t<Timed, TimedReadable, UntimedReadable> readable;

private:
    // Timing flags are set per face: a timed fake with k_SinkFace alone gets k_FlagInput and
    // k_FlagTimedInput but no output flag.
    static zu::kestro::sig::StreamFlags FlagsOf(unsigned faces) {
        using namespace zu::kestro::sig;
        StreamFlags flags = 0;
        if ((faces & k_SinkFace) != 0) {
            flags |= k_FlagInput | (Timed ? k_FlagTimedInput : 0);
        }
        if ((faces & k_SourceFace) != 0) {
            flags |= k_FlagOutput | (Timed ? k_FlagTimedOutput : 0);
        }
        return flags;
    }

    // Shared by full and request hops, since both push downstream the same way. A null sink is
    // accepted and clears out; false is answered only when the source face is off.
    bool keepOutput(zu::kestro::ISink* sink) {
        if (!hasSource()) {
            return false;
        }
        downstream = sink;
        // Makes a fake sink log getWritable during linking, after this fake's connectOutput or
        // connectRequestOutput.
        out = sink != nullptr ? dynamic_cast<Writable*>(sink->getWritable()) : nullptr;
        return true;
    }

    // Every stream write passes through here, so the log and received stay in step: addresses go
    // to the first, copies to the second. The returned reference holds until the next entry is
    // added, so callers fill it immediately.
    Received<T>& got(const char* op, const void* v, const VarData* payload, const AbsTime* time,
                     std::uint32_t command) {
        Call& c = log.add(name, op);
        c.value = v;
        c.payload = payload;
        c.time = time;
        c.command = command;
        received.push_back(Received<T>{});
        Received<T>& r = received.back();
        r.op = op;
        r.command = command;
        // Untimed streams pass null, which leaves both copies at AbsTime(0).
        if (time != nullptr) {
            c.at = *time;
            r.time = *time;
        }
        return r;
    }

    bool answerEscape(std::uint32_t command, VarData& payload) {
        const auto it = escapes.find(command);
        if (it == escapes.end()) {
            return false;
        }
        // Copies the answer and keeps the entry, so the same command can be read repeatedly.
        payload = it->second;
        return true;
    }
};

} // namespace testsupport
