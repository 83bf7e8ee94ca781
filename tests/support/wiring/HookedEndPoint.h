// A fake end point whose streams run an action of the test inside each call, after the fake has
// recorded it: for the re-entrant cases of wiring tests (a sink that writes back into the chain
// that feeds it, a source that is read from inside its own read, a neighbour that throws).
#pragma once

#include "support/wiring/FakeEndPoint.h"

#include <functional>
#include <type_traits>

namespace testsupport {

template <typename T, bool Timed>
class HookedEndPoint : public FakeEndPoint<T, Timed> {
public:
    using Base = FakeEndPoint<T, Timed>;
    using AbsTime = zu::vor::AbsTime;
    using Command = zu::kestro::StreamBaseType::EscapeCommand;

    HookedEndPoint(std::string name_, CallLog& log_, unsigned faces_ = k_BothFaces,
                   zu::kestro::sig::StreamFlags extraFlags = 0)
        : Base(std::move(name_), log_, faces_, extraFlags), hookedWritable(*this), hookedReadable(*this) {}

    zu::kestro::IStream* getWritable() override {
        return Base::getWritable() != nullptr ? &hookedWritable : nullptr;
    }
    zu::kestro::IStream* getReadable() override {
        return Base::getReadable() != nullptr ? &hookedReadable : nullptr;
    }

    // Run after a write, break or escape reached the fake.
    std::function<void()> onPush;
    // Run when a read or escape read arrives, before the fake records and answers it.
    std::function<void()> onPull;

private:
    // A copy runs, so an action may replace or clear itself.
    void pushed() {
        if (onPush) {
            const std::function<void()> action = onPush;
            action();
        }
    }
    void pulled() {
        if (onPull) {
            const std::function<void()> action = onPull;
            action();
        }
    }

    class UntimedWritable : public zu::kestro::IWritable<T> {
    public:
        explicit UntimedWritable(HookedEndPoint& f) : fake(f) {}
        void write(const T& v) override {
            fake.writable.write(v);
            fake.pushed();
        }
        void writeBreak() override {
            fake.writable.writeBreak();
            fake.pushed();
        }
        void writeEscape(Command command, const VarData& payload) override {
            fake.writable.writeEscape(command, payload);
            fake.pushed();
        }

    private:
        HookedEndPoint& fake;
    };
    class TimedWritable : public zu::kestro::ITimeWritable<T> {
    public:
        explicit TimedWritable(HookedEndPoint& f) : fake(f) {}
        void write(const T& v, const AbsTime& time) override {
            fake.writable.write(v, time);
            fake.pushed();
        }
        void writeBreak(const AbsTime& time) override {
            fake.writable.writeBreak(time);
            fake.pushed();
        }
        void writeEscape(Command command, const VarData& payload, const AbsTime& time) override {
            fake.writable.writeEscape(command, payload, time);
            fake.pushed();
        }

    private:
        HookedEndPoint& fake;
    };
    class UntimedReadable : public zu::kestro::IReadable<T> {
    public:
        explicit UntimedReadable(HookedEndPoint& f) : fake(f) {}
        bool read(T& v) override {
            fake.pulled();
            return fake.readable.read(v);
        }
        bool readEscape(Command command, VarData& payload) override {
            fake.pulled();
            return fake.readable.readEscape(command, payload);
        }

    private:
        HookedEndPoint& fake;
    };
    class TimedReadable : public zu::kestro::ITimeReadable<T> {
    public:
        explicit TimedReadable(HookedEndPoint& f) : fake(f) {}
        bool read(T& v, AbsTime& time) override {
            fake.pulled();
            return fake.readable.read(v, time);
        }
        bool readEscape(Command command, VarData& payload, AbsTime& time) override {
            fake.pulled();
            return fake.readable.readEscape(command, payload, time);
        }

    private:
        HookedEndPoint& fake;
    };

    std::conditional_t<Timed, TimedWritable, UntimedWritable> hookedWritable;
    std::conditional_t<Timed, TimedReadable, UntimedReadable> hookedReadable;
};

} // namespace testsupport
