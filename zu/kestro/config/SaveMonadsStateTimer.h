// The periodic timer of a process that saves its monads' changed state: a pulse timer of
// duration 0, so its callback's call_1 runs at the first tick after the start and then once per
// period. The callback lives inside this object; deleting it releases the pulse timer.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/timer/Callable.h"
#include "zu/vor/RelTime.h"

namespace zu {
namespace kestro {

namespace timer {
class IPulseTimer;
class TimerQ;
} // namespace timer

namespace config {

class Process;

class SaveMonadsStateTimer {
public:
    // Creates and starts the pulse timer; what the queue throws passes on, nothing left behind.
    SaveMonadsStateTimer(Process& process, timer::TimerQ& queue, const zu::vor::RelTime& period);
    ~SaveMonadsStateTimer();

    SaveMonadsStateTimer(const SaveMonadsStateTimer&) = delete;
    SaveMonadsStateTimer& operator=(const SaveMonadsStateTimer&) = delete;

    // Stored only when the running timer took it.
    void setPeriod(const zu::vor::RelTime& period);
    const zu::vor::RelTime& getPeriod() const noexcept { return period; }
    timer::IPulseTimer* getTimer() const noexcept { return pulseTimer; }

private:
    class TimerCallback : public timer::callable2 {
    public:
        explicit TimerCallback(Process& process) noexcept : process(&process) {}
        // Owned by the enclosing timer object, not by the pulse timer.
        void release() override {}
        // The save walk. Nothing leaves a timer callback: what the walk lets out is reported
        // and the timer keeps running.
        void call_1() override;
        void call_2() override {}

    private:
        Process* process;
    };

    TimerCallback callback;
    timer::IPulseTimer* pulseTimer; // one reference held
    zu::vor::RelTime period;
};

} // namespace config
} // namespace kestro
} // namespace zu
