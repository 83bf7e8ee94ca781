#include "zu/vor/osdep/EventLogger.h"

#include "zu/vor/osdep/DebugOutput.h"
#include "zu/vor/osdep/DebugOutputTest.h"
#include "zu/vor/osdep/EventLoggerTest.h"
#include "zu/vor/osdep/OSException.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace zu {
namespace vor {
namespace osdep {

namespace {

// Read once, at the first use or during this file's static initialisation, whichever comes
// first; tests change it through the controls.
std::atomic<std::int32_t>& ShowEvents() noexcept {
    static std::atomic<std::int32_t> k_showEvents(GetShowEvents());
    return k_showEvents;
}
[[maybe_unused]] const std::int32_t k_showEventsRead = ShowEvents().load();

const char* TypeText(EventLogger::EventType type) noexcept {
    switch (type) {
    case EventLogger::Information:
        return "Information";
    case EventLogger::Warning:
        return "Warning";
    default:
        return "Error";
    }
}

std::atomic<EventLoggerFailure> g_failureForTest{EventLoggerFailure::None};

void FailForTest(EventLoggerFailure osException, EventLoggerFailure standard) {
    const EventLoggerFailure failure = g_failureForTest.load(std::memory_order_relaxed);
    if (failure == osException) {
        throw OSException(NarrowString("Event logger failure for a test"), 0);
    }
    if (failure == standard) {
        throw std::runtime_error("Event logger failure for a test");
    }
}

} // namespace

EventLogger::EventLogger(const WideString& name) : m_name(name) {
    FailForTest(EventLoggerFailure::ConstructionOSException, EventLoggerFailure::ConstructionStandard);
}

EventLogger::~EventLogger() = default;

void EventLogger::reportEvent(EventType type, const WideString& text) {
    FailForTest(EventLoggerFailure::ReportOSException, EventLoggerFailure::ReportStandard);
    const std::int32_t level = ShowEvents().load(std::memory_order_relaxed);
    if (level != 2 && !(level == 1 && type == Error)) {
        return;
    }
    const NarrowString name(m_name);
    const NarrowString narrowText(text);
    std::printf("%s: %s: %s\n", name.c_str(), TypeText(type), narrowText.c_str());
    // Keeps event lines in order with the console log's, which are written at once, where
    // standard output is buffered.
    std::fflush(stdout);
}

EventLoggerFailure SetEventLoggerFailureForTest(EventLoggerFailure failure) noexcept {
    return g_failureForTest.exchange(failure);
}

std::int32_t ShowEventsForTest() noexcept {
    return ShowEvents().load();
}

std::int32_t SetShowEventsForTest(std::int32_t level) noexcept {
    return ShowEvents().exchange(level);
}

} // namespace osdep
} // namespace vor
} // namespace zu
