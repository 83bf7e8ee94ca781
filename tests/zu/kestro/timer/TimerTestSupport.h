// What the timer tests share: a queue factory and a main queue made on the test's thread, a
// timer queue on it, a pinned wall clock, and callbacks that log what they are called for.
// Each delivered tick is one firing pass; the tick thread runs on the time service's running
// counter, while the pinned wall clock alone decides what is due.
#pragma once

#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/kestro/timer/Callable.h"
#include "zu/kestro/timer/ITimer.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/RelTime.h"

#include "vxworksTest.h"
#include "zuTimeServiceTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace timertest {

using zu::kestro::timer::callable2;
using zu::kestro::timer::IOneShotTimer;
using zu::kestro::timer::IPulseTimer;
using zu::kestro::timer::ITimer;
using zu::kestro::timer::TimerQ;
using zu::vor::AbsTime;
using zu::vor::RelTime;

constexpr const char* k_TickThread = "Kestro Timer PeriodicPoster";
// A generous bound on the wait for one tick (system clock ticks; 10 ms each).
constexpr unsigned int k_TickWaitTicks = 1000;

// What the callbacks of one test were called for, in order ("A1" is call_1 of callback A).
struct Log {
    std::vector<std::string> events;
    std::map<std::string, int> releases;

    // The events since the last take, separated by blanks.
    std::string take() {
        std::string text;
        for (const std::string& event : events) {
            text += (text.empty() ? "" : " ") + event;
        }
        events.clear();
        return text;
    }
};

// Logs its calls, runs an optional action after each, and deletes itself when released.
class Callback : public callable2 {
public:
    Callback(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}

    void release() override {
        ++m_log.releases[m_name];
        delete this;
    }
    void call_1() override {
        m_log.events.push_back(m_name + "1");
        if (onCall1) {
            onCall1();
        }
    }
    void call_2() override {
        m_log.events.push_back(m_name + "2");
        if (onCall2) {
            onCall2();
        }
    }

    std::function<void()> onCall1;
    std::function<void()> onCall2;

private:
    Log& m_log;
    std::string m_name;
};

// The test's reference on a timer.
struct Releaser {
    void operator()(ITimer* timer) const { timer->release(); }
};
using PulsePtr = std::unique_ptr<IPulseTimer, Releaser>;
using OneShotPtr = std::unique_ptr<IOneShotTimer, Releaser>;

// The latest tick thread's task; 0 when none was ever spawned.
inline TASK_ID TickTask(bool* running = nullptr) {
    vxtest::SpawnRecord record;
    if (!vxtest::spawnRecordByName(k_TickThread, record)) {
        return 0;
    }
    if (running != nullptr) {
        *running = record.running;
    }
    return record.id;
}

class TimerQueueTest : public ::testing::Test {
protected:
    static constexpr std::int64_t k_StartSeconds = 1800000000; // 2027-01-15

    void SetUp() override {
        zuTimeServiceTest::reset();
        setClock(0);
        m_t0 = zu::kestro::timer::now();
        m_factory.reset(new zu::kestro::message::QueueFactory);
        m_queue = m_factory->newQueue(false, -1);
    }

    void TearDown() override {
        // The ticker unregisters from the queue, so the timer queue goes first. The queue is
        // emptied before its release: releasing a queue whose last entry holds the last
        // reference on its receiver's record frees the queue inside the release.
        m_timerQ.reset();
        while (m_queue->process(0)) {
        }
        m_queue->release();
        m_factory.reset();
        zuTimeServiceTest::reset();
    }

    TimerQ& makeTimerQ(std::uint32_t bound = 0, zu::vor::osdep::CriticalSection* lock = nullptr) {
        m_timerQ.reset();
        // A tick of an earlier timer queue would be delivered, to nobody, in place of a pass.
        while (m_queue->process(0)) {
        }
        m_timerQ.reset(
            new TimerQ(TimerQ::create(m_factory.get(), m_queue->getID(), RelTime(0.01), bound, lock)));
        return *m_timerQ;
    }
    TimerQ& timerQ() { return *m_timerQ; }
    // Destroys the handle, and with its last reference the queue.
    void dropTimerQ() { m_timerQ.reset(); }

    // Pins the wall clock at a binary fraction of seconds after the test's start, so that fire
    // times computed from it compare exactly.
    void setClock(double offset) {
        const double whole = std::floor(offset);
        zuTimeServiceTest::setWallClock(k_StartSeconds + static_cast<std::int64_t>(whole),
                                        static_cast<std::int32_t>(std::llround((offset - whole) * 1e9)));
    }
    AbsTime at(double offset) const { return m_t0 + RelTime(offset); }

    // Delivers one tick, that is, one firing pass; false when none came in time.
    bool pass() { return m_queue->process(k_TickWaitTicks); }

    Callback* callback(const std::string& name) { return new Callback(m_log, name); }

    OneShotPtr oneShot(const std::string& name, const AbsTime& time, bool start = true,
                       Callback** made = nullptr) {
        Callback* cb = callback(name);
        if (made != nullptr) {
            *made = cb;
        }
        return OneShotPtr(timerQ()->newOneShotTimer(timerQ(), cb, time, start));
    }
    PulsePtr pulse(const std::string& name, double period, double duration, bool start = true,
                   Callback** made = nullptr) {
        Callback* cb = callback(name);
        if (made != nullptr) {
            *made = cb;
        }
        return PulsePtr(timerQ()->newPulseTimer(timerQ(), cb, RelTime(period), RelTime(duration), start));
    }

    Log m_log;
    AbsTime m_t0;
    std::unique_ptr<zu::kestro::message::QueueFactory> m_factory;
    zu::kestro::message::IProcessor* m_queue = nullptr;
    std::unique_ptr<TimerQ> m_timerQ;
};

} // namespace timertest
