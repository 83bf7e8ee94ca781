// The time group that the system uses: owned by a timed-to-untimed converter or by the protocol
// client point, which bracket every value they deliver on an untimed stream with begin(stamp) and
// end(), so that every subscriber downstream has seen the stamp before the value arrives.
//
// Batches are not counted: a second begin while a batch is open sets the new time and tells the
// subscribers again, and the next end closes the batch. Subscribers are told in subscription
// order; a subscriber subscribed twice is listed, and told, twice.
//
// The subscriber list is walked by index, its size read again after every call, so a subscriber
// may subscribe or unsubscribe (itself or another) from inside any notification without the walk
// touching freed storage; whether such a change takes effect for the notification in progress is
// not promised.
//
// Threads: the message thread only; no locks. The notifications run synchronously inside begin,
// end, subscribe and the destructor.
#pragma once

#include "zu/kestro/sig/ITimeGroup.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace kestro {

class TimeGroup : public ITimeGroup {
public:
    // Latest time AbsTime::min, no subscribers, no batch. Cannot fail.
    TimeGroup() noexcept;
    // Tells every subscriber freeingGroup(this), without end() even in a batch; unsubscribe does
    // nothing from then on. Throws nothing: an exception from a subscriber is reported and the
    // later subscribers are still told.
    ~TimeGroup() override;

    TimeGroup(const TimeGroup&) = delete;
    TimeGroup& operator=(const TimeGroup&) = delete;

    // Appends subscriber, without looking for an entry it has; inside a batch it is told begin
    // with the batch's time before this returns. When the list cannot grow the exception passes
    // and the list is unchanged.
    void subscribe(ITimeGroupSubscriber* subscriber) override;
    // Removes the first entry equal to subscriber, keeping the order of the others; a stranger
    // changes nothing.
    void unsubscribe(ITimeGroupSubscriber* subscriber) override;
    zu::vor::AbsTime latestTime() const override;

    // Called by the owner, who knows the type. Neither catches: an exception from a subscriber
    // reaches the owner and the later subscribers are not told.
    // Opens a batch of values stamped time (also when one is open) and tells every subscriber.
    void begin(const zu::vor::AbsTime& time);
    // Tells every subscriber, then closes the batch (also when none is open). The latest time stays.
    void end();

private:
    zu::vor::AbsTime latest;
    zu::vor::Vector<ITimeGroupSubscriber*> subscribers; // in subscription order; not owned
    bool inBatch;
    bool freeing;
};

} // namespace kestro
} // namespace zu
