// Time groups carry the time stamp of the values in flight across an untimed stretch of a
// chain. The group's owner opens a batch with the values' time, delivers them, and closes it;
// every subscriber learns the time in between.
//
// A group is owned by whoever made it. A subscriber holds a plain pointer to the group until the
// group's freeingGroup call tells it that the group is going away; a subscriber destroyed first
// must unsubscribe. Calling unsubscribe from within freeingGroup is allowed and has no effect.
//
// Declaration order is the order of the virtual table slots.
//
// Threads: the message thread only.
#pragma once

#include "zu/vor/AbsTime.h"

namespace zu {
namespace kestro {

class ITimeGroupSubscriber;

class ITimeGroup {
public:
    virtual void subscribe(ITimeGroupSubscriber* subscriber) = 0;
    virtual void unsubscribe(ITimeGroupSubscriber* subscriber) = 0;
    // The time of the last batch opened, or AbsTime::min when there has been none.
    virtual zu::vor::AbsTime latestTime() const = 0;

protected:
    virtual ~ITimeGroup();
};

class ITimeGroupSubscriber {
public:
    // A batch of values stamped time is about to be delivered.
    virtual void begin(const zu::vor::AbsTime& time) = 0;
    // The batch is delivered.
    virtual void end() = 0;
    // group is being destroyed: forget it.
    virtual void freeingGroup(ITimeGroup* group) = 0;

protected:
    virtual ~ITimeGroupSubscriber();
};

} // namespace kestro
} // namespace zu
