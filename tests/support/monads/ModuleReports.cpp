/*
 * Keeps the two test hooks and the report list in function-local statics and routes the modules' C
 * calls to them. A report enters the list after its hook returns, so a hook that throws leaves no
 * entry for it.
 */
#include "support/monads/ModuleReports.h"

#include <utility>

namespace monadtest {

namespace {

// Built on first use, so a module's call finds it ready even during static initialisation.
std::function<void(const std::string&)>& Hook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

std::function<int(const std::string&)>& CallHook() {
    static std::function<int(const std::string&)> hook;
    return hook;
}

} // namespace

std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
}

void OnReport(std::function<void(const std::string&)> hook) {
    Hook() = std::move(hook);
}

void OnCall(std::function<int(const std::string&)> hook) {
    CallHook() = std::move(hook);
}

} // namespace monadtest

extern "C" void zuMonadModuleReport(const char* module, const char* event) {
    const std::string report = std::string(module) + ": " + event;
    if (monadtest::Hook()) {
        monadtest::Hook()(report);
    }
    monadtest::Reports().push_back(report);
}

extern "C" int zuMonadModuleCall(const char* module, const char* call) {
    if (!monadtest::CallHook()) {
        return 0;
    }
    return monadtest::CallHook()(std::string(module) + ": " + call);
}
