// The calls that reached the fakes of wiring tests, in arrival order across every fake that
// shares one log, each with the addresses of the objects it was given, so that a test sees both
// the order of calls through a chain and whether value, payload and time were passed on by
// reference or copied.
#pragma once

#include "zu/vor/AbsTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Call {
    std::string who;                           // the fake's name
    std::string op;                            // the operation, as named in the interface
    const void* value = nullptr;               // address of the value argument
    const void* payload = nullptr;             // address of the escape payload
    const void* time = nullptr;                // address of the time argument
    const void* argument = nullptr;            // the face, group or subscriber handed over
    std::uint32_t command = 0;                 // the escape command
    zu::vor::AbsTime at = zu::vor::AbsTime(0); // a copy of the time argument, when there is one
};

class CallLog {
public:
    Call& add(const std::string& who, const std::string& op) {
        calls.push_back(Call{});
        calls.back().who = who;
        calls.back().op = op;
        return calls.back();
    }

    // "who.op" for every call, in order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& c : calls) {
            out.push_back(c.who + "." + c.op);
        }
        return out;
    }

    void clear() { calls.clear(); }

    std::vector<Call> calls;
};

} // namespace testsupport
