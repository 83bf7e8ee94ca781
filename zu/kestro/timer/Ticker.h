// The receiver of a timer queue's ticks: each delivered tick is one firing pass of the queue.
//
// Threads: constructed, called and destroyed on the message thread; the tick thread it starts
// only posts.
#pragma once

#include "zu/kestro/message/IReceiver.h"
#include "zu/kestro/timer/PeriodicPoster.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/vor/RelTime.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace kestro {
namespace timer {

class Common_Ticker {
public:
    // What the time service says of the wall clock's resynchronisations.
    struct ResynchInfo {
        std::uint32_t count; // changes at each resynchronisation
        std::int64_t change; // the last one's step, in 100-ns units; positive when moved forward
    };

    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
    // Reads the count, then the change.
    virtual ResynchInfo getResynchInfo();
    virtual ~Common_Ticker() = default;
};

class Ticker : public message::IReceiver, public Common_Ticker {
public:
    // Registers as a receiver on the factory's queue queueId and builds its tick source, stopped,
    // with the resolution rounded to the nearest millisecond. When the tick source cannot be
    // built, the registration is withdrawn before the failure passes on.
    Ticker(TimerQ::Impl& queue, message::IQueueFactory& factory, std::uint32_t queueId,
           const vor::RelTime& resolution);
    // Unregisters, then stops and destroys the tick source.
    ~Ticker() override;

    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // One firing pass; the message is not read. Answers null.
    message::IMessage* receive(const message::IMessage* message) override;

    // Start and stop the tick thread; stop joins it. The tick thread's post takes the
    // message-system lock, so the thread that stops it must not hold that lock (receivers and
    // timer callbacks run without it).
    void startTimer() override;
    void stopTimer() override;

    const vor::RelTime& getResolution() const noexcept { return m_resolution; }

private:
    TimerQ::Impl& m_queue;
    vor::RelTime m_resolution;
    message::IQueueFactory& m_factory;
    std::uint32_t m_receiverId;
    std::unique_ptr<PeriodicPoster> m_poster;
};

} // namespace timer
} // namespace kestro
} // namespace zu
