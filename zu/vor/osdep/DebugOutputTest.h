// Test-only controls of the two console levels, which the product reads once from the system
// INI file at module load. Product code never calls these; only the sources that define them
// include this header.
#pragma once

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// The level of the event logger (ShowEvents): 2 every event, 1 errors only, else none.
std::int32_t ShowEventsForTest() noexcept;
// Sets it and returns the level it had.
std::int32_t SetShowEventsForTest(std::int32_t level) noexcept;

// Whether release assertions are shown (ShowReleaseAsserts).
bool ShowAssertDialogForTest() noexcept;
// Sets it and returns what it was.
bool SetShowAssertDialogForTest(bool show) noexcept;

// Sets both levels for its lifetime and restores them afterwards.
class ScopedConsoleLevels {
public:
    ScopedConsoleLevels(std::int32_t showEvents, bool showAssertDialog) noexcept
        : m_showEvents(SetShowEventsForTest(showEvents)),
          m_showAssertDialog(SetShowAssertDialogForTest(showAssertDialog)) {}
    ~ScopedConsoleLevels() {
        SetShowEventsForTest(m_showEvents);
        SetShowAssertDialogForTest(m_showAssertDialog);
    }
    ScopedConsoleLevels(const ScopedConsoleLevels&) = delete;
    ScopedConsoleLevels& operator=(const ScopedConsoleLevels&) = delete;

private:
    std::int32_t m_showEvents;
    bool m_showAssertDialog;
};

} // namespace osdep
} // namespace vor
} // namespace zu
