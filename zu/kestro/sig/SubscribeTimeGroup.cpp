/*
 * Switching, a group's end and destruction all leave the group through dropGroup, while begin
 * records the time that stamp later hands out.
 */
#include "zu/kestro/sig/SubscribeTimeGroup.h"

#include "zu/kestro/timer/TimerQ.h"

namespace zu {
namespace kestro {
namespace sig {

SubscribeTimeGroup::SubscribeTimeGroup() noexcept
    : group(nullptr), time(zu::vor::AbsTime::min), seen(false) {}

SubscribeTimeGroup::~SubscribeTimeGroup() {
    dropGroup();
}

void SubscribeTimeGroup::begin(const zu::vor::AbsTime& batchTime) {
    seen = true;
    time = batchTime;
}

void SubscribeTimeGroup::end() {}

void SubscribeTimeGroup::freeingGroup(ITimeGroup*) {
    dropGroup();
}

void SubscribeTimeGroup::switchGroup(ITimeGroup* next) {
    // Passing the group already followed is not skipped: it is left and joined again.
    dropGroup();
    if (next != nullptr) {
        next->subscribe(this);
    }
    group = next;
}

void SubscribeTimeGroup::dropGroup() {
    if (group != nullptr) {
        group->unsubscribe(this);
        group = nullptr;
    }
}

zu::vor::AbsTime SubscribeTimeGroup::stamp() const {
    // With no group the clock is used, even if seen is still true from an earlier one.
    return group != nullptr && seen ? time : timer::now();
}

} // namespace sig
} // namespace kestro
} // namespace zu
