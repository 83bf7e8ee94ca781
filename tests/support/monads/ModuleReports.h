// How the test monad libraries tell the test what they end: each module calls
// zuMonadModuleReport, which the test executable exports (ModuleReports.cpp), with its own name
// and the event, for example ("Alarm", "release library") or ("Alarm", "release class Siren").
//
// Before a module answers a call of the host (its entry, getClassNames, getClass, getClassInfo)
// it calls zuMonadModuleCall with the call, for example ("Horn", "getClass siren"); the test's
// hook answers it (getClassInfo: non-zero means the class wants a monad in "System") or throws,
// and the call then fails with that exception.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

extern "C" void zuMonadModuleReport(const char* module, const char* event);
extern "C" int zuMonadModuleCall(const char* module, const char* call);

namespace monadtest {

// Every report so far as "<module>: <event>", in order.
std::vector<std::string>& Reports();
// Called with each report as it arrives, before it is recorded (null: none); the test sees the
// world at the moment of the release.
void OnReport(std::function<void(const std::string&)> hook);
// Called with each call as "<module>: <call>"; its answer is the call's (null: every call
// answers 0).
void OnCall(std::function<int(const std::string&)> hook);

// A pointer as modules and tests write it into reports: "null", or its address in hexadecimal.
inline std::string PointerText(const void* pointer) {
    if (pointer == nullptr) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

} // namespace monadtest
