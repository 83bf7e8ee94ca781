/*
 * Keeps a time stamp and a batch flag, and passes each change on to the subscribers synchronously.
 * Both are set before the walk in begin, and the flag is cleared only after the walk in end.
 */
#include "zu/kestro/TimeGroup.h"

#include "zu/vor/ExceptionReport.h"

#include <exception>

namespace zu {
namespace kestro {

namespace {
constexpr const char* k_SourceFile = "zu/kestro/TimeGroup";
} // namespace

TimeGroup::TimeGroup() noexcept : latest(zu::vor::AbsTime::min), inBatch(false), freeing(false) {}

TimeGroup::~TimeGroup() {
    // Set before the walk, so that a subscriber calling unsubscribe from freeingGroup does not
    // shift the list and make the loop skip its neighbour.
    freeing = true;
    for (std::uint32_t i = 0; i < subscribers.size(); ++i) {
        ITimeGroupSubscriber* const subscriber = subscribers[i];
        try {
            subscriber->freeingGroup(this);
        } catch (const std::exception& e) {
            zu::vor::ReportUnexpectedException(&e, k_SourceFile, static_cast<std::uint32_t>(__LINE__));
        } catch (...) {
            zu::vor::ReportUnexpectedException(nullptr, k_SourceFile, static_cast<std::uint32_t>(__LINE__));
        }
    }
}

void TimeGroup::subscribe(ITimeGroupSubscriber* subscriber) {
    subscribers.push_back(subscriber);
    if (inBatch) {
        subscriber->begin(latest);
    }
}

void TimeGroup::unsubscribe(ITimeGroupSubscriber* subscriber) {
    if (freeing) {
        return;
    }
    for (auto it = subscribers.begin(); it != subscribers.end(); ++it) {
        if (*it == subscriber) {
            subscribers.erase(it);
            // Leaves at once, since the erase invalidates the iterator; a second entry of the same
            // subscriber stays.
            return;
        }
    }
}

zu::vor::AbsTime TimeGroup::latestTime() const {
    return latest;
}

void TimeGroup::begin(const zu::vor::AbsTime& time) {
    latest = time;
    inBatch = true;
    for (std::uint32_t i = 0; i < subscribers.size(); ++i) {
        subscribers[i]->begin(time);
    }
}

void TimeGroup::end() {
    for (std::uint32_t i = 0; i < subscribers.size(); ++i) {
        subscribers[i]->end();
    }
    // Cleared last: a subscriber added during this walk is still told begin, then reached by the
    // loop and told end.
    inBatch = false;
}

} // namespace kestro
} // namespace zu
