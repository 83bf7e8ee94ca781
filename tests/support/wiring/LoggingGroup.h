// A time group for subscriber tests: a real TimeGroup whose subscribe and unsubscribe calls are
// recorded in a shared log with the subscriber handed over, and whose subscribe can be made to
// fail as a list that cannot grow does (bad_alloc, nothing listed); an optional action runs inside
// unsubscribe. Destroying it destroys the
// real group, which tells its subscribers freeingGroup.
#pragma once

#include "support/wiring/CallLog.h"

#include "zu/kestro/TimeGroup.h"
#include "zu/kestro/sig/ITimeGroup.h"
#include "zu/vor/AbsTime.h"

#include <functional>
#include <new>
#include <string>

namespace testsupport {

class LoggingGroup : public zu::kestro::ITimeGroup {
public:
    LoggingGroup(std::string name_, CallLog& log_) : name(std::move(name_)), log(log_) {}
    ~LoggingGroup() override = default;

    void subscribe(zu::kestro::ITimeGroupSubscriber* subscriber) override {
        log.add(name, "subscribe").argument = subscriber;
        if (failSubscribe) {
            throw std::bad_alloc();
        }
        real.subscribe(subscriber);
    }
    void unsubscribe(zu::kestro::ITimeGroupSubscriber* subscriber) override {
        log.add(name, "unsubscribe").argument = subscriber;
        if (onUnsubscribe) {
            onUnsubscribe();
        }
        real.unsubscribe(subscriber);
    }
    zu::vor::AbsTime latestTime() const override { return real.latestTime(); }

    void begin(const zu::vor::AbsTime& time) { real.begin(time); }
    void end() { real.end(); }

    std::string name;
    CallLog& log;
    bool failSubscribe = false;
    std::function<void()> onUnsubscribe;

private:
    zu::kestro::TimeGroup real;
};

} // namespace testsupport
