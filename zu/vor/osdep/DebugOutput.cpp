#include "zu/vor/osdep/DebugOutput.h"

#include "zu/vor/osdep/DebugOutputTest.h"
#include "zu/vor/osdep/INIFileManager.h"

#include "logLib.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zu {
namespace vor {
namespace osdep {

namespace {

// Constant-initialised: the settings are read during static initialisation.
constexpr char k_settingsSection[] = "ZFV";
constexpr char k_showEventsKey[] = "ShowEvents";
constexpr char k_showReleaseAssertsKey[] = "ShowReleaseAsserts";

constexpr std::uint32_t k_fileSize = 256;

// The rings of texts handed to logMsg (see the header for their bound). The counters only pick
// a slot: a slot's text is handed over through logMsg itself.
std::atomic<std::uint32_t> g_nextDebugText{0};
char g_debugTexts[k_consoleTextSlots][k_consoleTextSize];

struct AssertionText {
    char file[k_fileSize];
    char text[k_consoleTextSize];
};
std::atomic<std::uint32_t> g_nextAssertionText{0};
AssertionText g_assertionTexts[k_consoleTextSlots];

std::uint32_t NextSlot(std::atomic<std::uint32_t>& next) noexcept {
    // The slot count divides 2^32, so the ring stays in step when the counter wraps.
    static_assert((k_consoleTextSlots & (k_consoleTextSlots - 1)) == 0, "a power of two");
    return next.fetch_add(1, std::memory_order_relaxed) % k_consoleTextSlots;
}

// Copies at most size - 1 bytes of text and terminates; null copies as empty.
void CopyText(char* out, std::size_t size, const char* text) noexcept {
    std::size_t n = 0;
    if (text != nullptr) {
        while (n + 1 < size && text[n] != '\0') {
            ++n;
        }
        std::memcpy(out, text, n);
    }
    out[n] = '\0';
}

_Vx_usr_arg_t Word(const char* text) noexcept {
    return reinterpret_cast<_Vx_usr_arg_t>(text);
}

// Read once, at the first use or during this file's static initialisation, whichever comes
// first; tests change it through the controls.
std::atomic<bool>& ShowAssertDialog() noexcept {
    static std::atomic<bool> k_showAssertDialog(GetShowAssertDialog());
    return k_showAssertDialog;
}
[[maybe_unused]] const bool k_showAssertDialogRead = ShowAssertDialog().load();

} // namespace

void OutputDebugStringFormatted(const char* format, ...) noexcept {
    char* text = g_debugTexts[NextSlot(g_nextDebugText)];
    text[0] = '\0';
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, k_consoleTextSize, format, args);
    va_end(args);
    if (length < 0 || static_cast<unsigned int>(length) >= k_consoleTextSize) {
        logMsg("WARNING: exceeded size of buffer in OutputDebugStringFormatted\n", 0, 0, 0, 0, 0, 0);
    }
    logMsg("DebugString: %s\n", Word(text), 0, 0, 0, 0, 0);
}

void OutputReleaseAssertion(const char* expression, const char* message, const char* file,
                            int line) noexcept {
    if (!ShowAssertDialog().load(std::memory_order_relaxed)) {
        return;
    }
    AssertionText& slot = g_assertionTexts[NextSlot(g_nextAssertionText)];
    CopyText(slot.file, sizeof slot.file, file);
    CopyText(slot.text, sizeof slot.text, message != nullptr && message[0] != '\0' ? message : expression);
    logMsg("%s(%d): Release Assertion failed: %s\a\n", Word(slot.file), static_cast<_Vx_usr_arg_t>(line),
           Word(slot.text), 0, 0, 0);
}

std::int32_t GetShowEvents() noexcept {
    std::int32_t level = 1;
    try {
        INIFileManager ini(GetSystemIniPath(), k_settingsSection);
        ini.readInt(k_showEventsKey, level);
    } catch (...) {
        // Only the copies of the texts can fail; the default stands.
    }
    return level;
}

bool GetShowAssertDialog() noexcept {
    bool show = false;
    try {
        INIFileManager ini(GetSystemIniPath(), k_settingsSection);
        ini.readBool(k_showReleaseAssertsKey, show);
    } catch (...) {
        // Only the copies of the texts can fail; the default stands.
    }
    return show;
}

bool ShowAssertDialogForTest() noexcept {
    return ShowAssertDialog().load();
}

bool SetShowAssertDialogForTest(bool show) noexcept {
    return ShowAssertDialog().exchange(show);
}

} // namespace osdep
} // namespace vor
} // namespace zu
