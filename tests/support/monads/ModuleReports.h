// How the test monad libraries tell the test what they end: each module calls
// zuMonadModuleReport, which the test executable exports (ModuleReports.cpp), with its own name
// and the event, for example ("Alarm", "release library") or ("Alarm", "release class Siren").
#pragma once

#include <functional>
#include <string>
#include <vector>

extern "C" void zuMonadModuleReport(const char* module, const char* event);

namespace monadtest {

// Every report so far as "<module>: <event>", in order.
std::vector<std::string>& Reports();
// Called with each report as it arrives, before it is recorded (null: none); the test sees the
// world at the moment of the release.
void OnReport(std::function<void(const std::string&)> hook);

} // namespace monadtest
