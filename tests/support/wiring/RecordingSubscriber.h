// A time-group subscriber for tests: records begin (with the time's address and value), end and
// freeingGroup in a shared log, and runs an optional action inside each, for the re-entrant
// cases (subscribing from begin, unsubscribing from freeingGroup, throwing).
#pragma once

#include "support/wiring/CallLog.h"

#include "zu/kestro/sig/ITimeGroup.h"

#include <functional>
#include <string>

namespace testsupport {

class RecordingSubscriber : public zu::kestro::ITimeGroupSubscriber {
public:
    RecordingSubscriber(std::string name_, CallLog& log_) : name(std::move(name_)), log(log_) {}
    ~RecordingSubscriber() override = default;

    void begin(const zu::vor::AbsTime& time) override {
        Call& c = log.add(name, "begin");
        c.time = &time;
        c.at = time;
        if (onBegin) {
            onBegin();
        }
    }
    void end() override {
        log.add(name, "end");
        if (onEnd) {
            onEnd();
        }
    }
    void freeingGroup(zu::kestro::ITimeGroup* group) override {
        log.add(name, "freeingGroup").argument = group;
        if (onFreeingGroup) {
            onFreeingGroup(group);
        }
    }

    std::string name;
    CallLog& log;
    std::function<void()> onBegin;
    std::function<void()> onEnd;
    std::function<void(zu::kestro::ITimeGroup*)> onFreeingGroup;
};

} // namespace testsupport
