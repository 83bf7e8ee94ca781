// Test-only switch of the event logger: makes its construction or its reports fail, so that a
// test sees what its owner does then. Product code never calls it; only EventLogger.cpp, which
// defines it, includes this header.
#pragma once

namespace zu {
namespace vor {
namespace osdep {

enum class EventLoggerFailure {
    None,
    ConstructionOSException, // the constructor throws OSException
    ConstructionStandard,    // the constructor throws std::runtime_error
    ReportOSException,       // reportEvent throws OSException
    ReportStandard,          // reportEvent throws std::runtime_error
};

// Returns the switch's former setting.
EventLoggerFailure SetEventLoggerFailureForTest(EventLoggerFailure failure) noexcept;

} // namespace osdep
} // namespace vor
} // namespace zu
