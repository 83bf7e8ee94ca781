// Debug lines and release assertions on the console log, and the two console settings of the
// system INI file.
//
// Both outputs go through the kernel's logMsg, which on the controller formats the line later
// on the logging task from the argument pointers alone. Each text is therefore copied into a
// slot of a ring of its own kind (one ring for debug lines, one for assertions) that stays
// untouched until k_consoleTextSlots further texts of that kind have been handed over: the
// logging task has printed (or dropped) a message long before that many more of the same kind
// are queued behind it. Concurrent callers get different slots.
#pragma once

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// Slots per ring and the size of one text in a slot, its terminating zero included.
constexpr std::uint32_t k_consoleTextSlots = 64;
constexpr std::uint32_t k_consoleTextSize = 1024;

// Formats printf-style into a slot (at most 1023 characters are kept) and sends
// "DebugString: <text>\n" to the console log. A text that is cut or fails to format is
// announced first by "WARNING: exceeded size of buffer in OutputDebugStringFormatted\n".
// Any thread; never throws.
__attribute__((format(printf, 1, 2))) void OutputDebugStringFormatted(const char* format, ...) noexcept;

// When ShowReleaseAsserts was true at module load, sends
// "<file>(<line>): Release Assertion failed: <text>\a\n" to the console log, where the text is
// the message, or the expression when the message is empty. The message is kept up to 1023
// characters and the file up to 255; a null text counts as empty. Always returns; any thread;
// never throws.
void OutputReleaseAssertion(const char* expression, const char* message, const char* file, int line) noexcept;

// Read from the system INI file, section "ZFV", each time they are called (the outputs read
// them once, at module load):
// ShowEvents as a signed 32-bit integer, 1 when missing or invalid;
std::int32_t GetShowEvents() noexcept;
// ShowReleaseAsserts as "True" or "False", false when missing or invalid.
bool GetShowAssertDialog() noexcept;

} // namespace osdep
} // namespace vor
} // namespace zu
