// The time-group subscriber of the untimed-to-timed converter, shared by its push and pull halves
// as a virtual base: it follows the time group of the upstream node and remembers the time of the
// last batch that group opened, so the values it passes on are stamped with the time of the
// change that produced them rather than with the clock.
//
// The subscriber is in the list of the group recorded in group and in no other. It owns no group;
// a group destroyed first tells it through freeingGroup. seen, once set by a begin, is never
// cleared: after a switch the last time of the earlier group stays in use until the new group
// opens a batch.
//
// Threads: the message thread only; no locks. A group calls begin, end and freeingGroup
// synchronously, begin also from inside subscribe.
#pragma once

#include "zu/kestro/sig/ITimeGroup.h"
#include "zu/vor/AbsTime.h"

namespace zu {
namespace kestro {
namespace sig {

class SubscribeTimeGroup : public ITimeGroupSubscriber {
public:
    // No group, time AbsTime::min, not seen. Cannot fail.
    SubscribeTimeGroup() noexcept;
    // Leaves the recorded group. Throws nothing: unsubscribe cannot fail.
    ~SubscribeTimeGroup() override;

    SubscribeTimeGroup(const SubscribeTimeGroup&) = delete;
    SubscribeTimeGroup& operator=(const SubscribeTimeGroup&) = delete;

    void begin(const zu::vor::AbsTime& batchTime) override;
    // The last batch's time stays in force after the batch is closed.
    void end() override;
    // The group is going; it ignores the unsubscribe, so the list it walks stays as it is.
    void freeingGroup(ITimeGroup* freeing) override;

    // Leaves the recorded group and joins next (null: none). A group with a batch open tells
    // begin before this returns. The group is recorded only once it has taken the subscriber:
    // when subscribe throws, the exception passes with no group recorded and the subscriber in
    // no list, so no later step calls a group that never listed it.
    void switchGroup(ITimeGroup* next);
    // Leaves the recorded group.
    void dropGroup();
    // The stamp for a value, break or escape passed on now: the last batch's time while a group is
    // followed and has opened one, else the clock, read afresh.
    zu::vor::AbsTime stamp() const;

    ITimeGroup* group;
    zu::vor::AbsTime time;
    bool seen;
};

} // namespace sig
} // namespace kestro
} // namespace zu
