// Debug lines and release assertions on the console log, and the two console settings of the
// system INI file.
//
// Both outputs go through the kernel's logMsg, which on the controller formats the line later
// on the logging task from the argument pointers alone. Each text is therefore copied into a
// slot of a ring of its own kind (one ring for debug lines, one for assertions):
// - a slot is written by one caller at a time: a caller claims a free slot before it writes,
//   and a caller held up before its text reaches the log keeps its slot;
// - once handed over, a slot is claimed again only after k_consoleTextReuseAfter further texts
//   of its kind have been handed over. The console log queue holds fewer messages than that
//   (less the callers that write at once, whose hand-overs may be counted out of their queue
//   order), so by then the logging task has printed the text. A message the log refused (its
//   queue full) frees its slot at once.
// A caller that finds no slot to claim (more than k_consoleTextSlots - k_consoleTextReuseAfter
// callers writing at once) drops its line, as a full log queue would.
#pragma once

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// Slots per ring, the hand-overs after which a slot is claimed again, and the size of one text
// in a slot, its terminating zero included.
constexpr std::uint32_t k_consoleTextSlots = 128;
constexpr std::uint32_t k_consoleTextReuseAfter = 96;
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
