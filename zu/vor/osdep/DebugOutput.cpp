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

// A ring of texts handed to logMsg (see the header for the rules). Each slot's state word holds
// bit 0, claimed by a caller; bit 1, handed over; bits 2 to 31, the number of its hand-over
// (counted modulo 2^30). Any thread; takes no lock.
template <class Text>
class TextRing {
public:
    // A slot for the caller alone, or null when none can be claimed.
    Text* claim() noexcept {
        const std::uint32_t start = m_next.fetch_add(1, std::memory_order_relaxed);
        for (std::uint32_t i = 0; i < k_consoleTextSlots; ++i) {
            const std::uint32_t index = (start + i) % k_consoleTextSlots;
            std::uint32_t state = m_states[index].load(std::memory_order_acquire);
            if ((state & k_claimed) != 0) {
                continue;
            }
            // Read after the state, so it counts this slot's own hand-over.
            const std::uint32_t handed = m_handed.load(std::memory_order_acquire);
            if ((state & k_handed) != 0 &&
                ((handed - (state >> 2) - 1) & k_numberMask) < k_consoleTextReuseAfter) {
                continue; // the logging task may not have printed it yet
            }
            if (m_states[index].compare_exchange_strong(state, k_claimed, std::memory_order_acq_rel)) {
                return &m_texts[index];
            }
        }
        return nullptr;
    }

    // After logMsg: `queued` when the log took the message (it reads the text later).
    void handOver(Text* text, bool queued) noexcept {
        const std::uint32_t index = static_cast<std::uint32_t>(text - m_texts);
        if (!queued) {
            m_states[index].store(0, std::memory_order_release);
            return;
        }
        const std::uint32_t number = m_handed.fetch_add(1, std::memory_order_acq_rel) & k_numberMask;
        m_states[index].store((number << 2) | k_handed, std::memory_order_release);
    }

private:
    // The slot count divides 2^32, so the starting points stay in step when the counter wraps.
    static_assert((k_consoleTextSlots & (k_consoleTextSlots - 1)) == 0, "a power of two");
    static_assert(k_consoleTextReuseAfter < k_consoleTextSlots, "slots left to claim");
    static constexpr std::uint32_t k_claimed = 1;
    static constexpr std::uint32_t k_handed = 2;
    static constexpr std::uint32_t k_numberMask = 0x3FFFFFFFu;

    std::atomic<std::uint32_t> m_next{0};
    std::atomic<std::uint32_t> m_handed{0};
    std::atomic<std::uint32_t> m_states[k_consoleTextSlots] = {};
    Text m_texts[k_consoleTextSlots] = {};
};

struct DebugText {
    char text[k_consoleTextSize];
};
struct AssertionText {
    char file[k_fileSize];
    char text[k_consoleTextSize];
};

// Constant-initialised (zero state words): usable from any static initialiser.
TextRing<DebugText> g_debugTexts;
TextRing<AssertionText> g_assertionTexts;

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
    DebugText* slot = g_debugTexts.claim();
    if (slot == nullptr) {
        return;
    }
    char* text = slot->text;
    text[0] = '\0';
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, k_consoleTextSize, format, args);
    va_end(args);
    if (length < 0 || static_cast<unsigned int>(length) >= k_consoleTextSize) {
        logMsg("WARNING: exceeded size of buffer in OutputDebugStringFormatted\n", 0, 0, 0, 0, 0, 0);
    }
    g_debugTexts.handOver(slot, logMsg("DebugString: %s\n", Word(text), 0, 0, 0, 0, 0) != EOF);
}

void OutputReleaseAssertion(const char* expression, const char* message, const char* file,
                            int line) noexcept {
    if (!ShowAssertDialog().load(std::memory_order_relaxed)) {
        return;
    }
    AssertionText* slot = g_assertionTexts.claim();
    if (slot == nullptr) {
        return;
    }
    CopyText(slot->file, sizeof slot->file, file);
    CopyText(slot->text, sizeof slot->text, message != nullptr && message[0] != '\0' ? message : expression);
    g_assertionTexts.handOver(slot,
                              logMsg("%s(%d): Release Assertion failed: %s\a\n", Word(slot->file),
                                     static_cast<_Vx_usr_arg_t>(line), Word(slot->text), 0, 0, 0) != EOF);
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
