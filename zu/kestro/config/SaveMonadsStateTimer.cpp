/*
 * Drives a process's periodic save: the constructor starts a pulse timer on the embedded callback,
 * whose call_1 enters the process's save walk, and the destructor releases that timer.
 */
#include "zu/kestro/config/SaveMonadsStateTimer.h"

#include "zu/kestro/config/Process.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/timer/ITimer.h"
#include "zu/kestro/timer/TimerQ.h"

namespace zu {
namespace kestro {
namespace config {

namespace {
constexpr const char* k_SourceFile = "zu/kestro/config/SaveMonadsStateTimer";
}

// callback is declared before pulseTimer, so it is already constructed when its address goes to
// the queue.
SaveMonadsStateTimer::SaveMonadsStateTimer(Process& process, timer::TimerQ& queue,
                                           const zu::vor::RelTime& period)
    : callback(process),
      pulseTimer(queue->newPulseTimer(queue, &callback, period, zu::vor::RelTime(0), true)), period(period) {}

SaveMonadsStateTimer::~SaveMonadsStateTimer() {
    pulseTimer->release();
}

void SaveMonadsStateTimer::setPeriod(const zu::vor::RelTime& newPeriod) {
    pulseTimer->setPeriod(newPeriod);
    period = newPeriod;
}

void SaveMonadsStateTimer::TimerCallback::call_1() {
    main::ReportingFailures(k_SourceFile, __LINE__, [this] { process->saveMonadsState(); });
}

} // namespace config
} // namespace kestro
} // namespace zu
