// logMsg and the console.
//
// The controller's logMsg only queues the format pointer and the six argument words; its
// logging task formats them later. Here a message is formatted at once by default; deferred
// mode (tests) keeps the pointer and the words and formats them when the test flushes, so a
// text that did not stay valid until then shows up; it keeps as many messages as the logging
// task's queue holds and drops the next, as the controller does. Each conversion takes one word, which is
// converted to the type the conversion reads before it is formatted: no word is ever read as
// something it is not.
#include "vxInternal.h"

#include "logLib.h"
#include "vxworksTest.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace zuvx {
namespace {

struct Pending {
    const char* fmt;
    _Vx_usr_arg_t args[6];
};

struct Console {
    std::mutex m;
    bool capture = false;
    bool deferred = false;
    std::string captured;
    std::vector<Pending> pending;
    std::size_t dropped = 0;
};

// The hold of logMsgHoldNext, apart from the console's mutex so that other calls go on.
struct Hold {
    std::atomic<bool> armed{false};
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool released = false;
};

Hold& hold() {
    static Hold* h = new Hold;
    return *h;
}

void holdIfArmed() {
    Hold& h = hold();
    if (!h.armed.load(std::memory_order_acquire) || !h.armed.exchange(false)) {
        return;
    }
    std::unique_lock<std::mutex> lock(h.m);
    h.held = true;
    h.cv.notify_all();
    h.cv.wait(lock, [&h] { return h.released; });
    h.held = false;
    h.released = false;
}

Console& console() {
    static Console* c = new Console;
    return *c;
}

bool isFlag(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

template <class T>
void append(std::string& out, const std::string& conversion, T value) {
    char buf[128];
    const int n = std::snprintf(buf, sizeof buf, conversion.c_str(), value);
    if (n < 0) {
        return;
    }
    if (static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), conversion.c_str(), value);
    out.append(big.data(), static_cast<std::size_t>(n));
}

std::string format(const char* fmt, const _Vx_usr_arg_t* args) {
    std::string out;
    int next = 0;
    auto word = [&]() -> _Vx_usr_arg_t { return next < 6 ? args[next++] : (next++, 0); };
    const char* p = fmt;
    while (*p != '\0') {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        const char* start = p++;
        std::string conversion = "%";
        while (isFlag(*p)) {
            conversion.push_back(*p++);
        }
        if (*p == '*') {
            conversion += std::to_string(static_cast<int>(word()));
            ++p;
        } else {
            while (isDigit(*p)) {
                conversion.push_back(*p++);
            }
        }
        if (*p == '.') {
            conversion.push_back(*p++);
            if (*p == '*') {
                conversion += std::to_string(static_cast<int>(word()));
                ++p;
            } else {
                while (isDigit(*p)) {
                    conversion.push_back(*p++);
                }
            }
        }
        int size = 0; // -2 hh, -1 h, 0 none, 1 long or wider
        while (*p == 'h' || *p == 'l' || *p == 'z' || *p == 'j' || *p == 't' || *p == 'q' || *p == 'L') {
            size = *p == 'h' ? (size == -1 ? -2 : -1) : 1;
            ++p;
        }
        const char conv = *p;
        if (conv == '\0') {
            out.append(start); // a dangling '%...' is printed as it stands
            break;
        }
        ++p;
        switch (conv) {
        case '%':
            out.push_back('%');
            break;
        case 'd':
        case 'i': {
            const _Vx_usr_arg_t w = word();
            const long long v = size == -2   ? static_cast<signed char>(w)
                                : size == -1 ? static_cast<short>(w)
                                : size == 0  ? static_cast<int>(w)
                                             : static_cast<long long>(w);
            append(out, conversion + "ll" + conv, v);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            const std::uintptr_t w = static_cast<std::uintptr_t>(word());
            const unsigned long long v = size == -2   ? static_cast<unsigned char>(w)
                                         : size == -1 ? static_cast<unsigned short>(w)
                                         : size == 0  ? static_cast<unsigned int>(w)
                                                      : static_cast<unsigned long long>(w);
            append(out, conversion + "ll" + conv, v);
            break;
        }
        case 'c':
            append(out, conversion + 'c', static_cast<int>(static_cast<unsigned char>(word())));
            break;
        case 's': {
            const char* s = reinterpret_cast<const char*>(word());
            append(out, conversion + 's', s != nullptr ? s : "(null)");
            break;
        }
        case 'p':
            append(out, conversion + 'p', reinterpret_cast<void*>(word()));
            break;
        case 'n':
            word(); // writes nothing
            break;
        default:
            // No floating-point values travel in argument words; anything else is shown as is.
            word();
            out.append(start, static_cast<std::size_t>(p - start));
            break;
        }
    }
    return out;
}

// Under the console mutex.
void write(Console& c, const std::string& text) {
    if (c.capture) {
        c.captured += text;
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::size_t flushLocked(Console& c) {
    std::vector<Pending> pending;
    pending.swap(c.pending);
    for (const Pending& msg : pending) {
        write(c, format(msg.fmt, msg.args));
    }
    return pending.size();
}

} // namespace

void consoleReport(const char* subject, const char* detail) noexcept {
    try {
        const std::string text = std::string(subject) + ": " + detail + "\n";
        Console& c = console();
        std::lock_guard<std::mutex> lock(c.m);
        write(c, text);
    } catch (...) {
        // Out of memory for the captured text: the report is lost, the caller goes on.
    }
}

} // namespace zuvx

using namespace zuvx;

extern "C" int logMsg(const char* fmt, _Vx_usr_arg_t a1, _Vx_usr_arg_t a2, _Vx_usr_arg_t a3, _Vx_usr_arg_t a4,
                      _Vx_usr_arg_t a5, _Vx_usr_arg_t a6) {
    if (fmt == nullptr) {
        return EOF;
    }
    holdIfArmed();
    Console& c = console();
    std::lock_guard<std::mutex> lock(c.m);
    const Pending msg{fmt, {a1, a2, a3, a4, a5, a6}};
    if (c.deferred) {
        if (c.pending.size() >= vxtest::k_logQueueDepth) {
            ++c.dropped;
            return EOF;
        }
        c.pending.push_back(msg);
        return 0;
    }
    const std::string text = format(msg.fmt, msg.args);
    write(c, text);
    return static_cast<int>(text.size());
}

namespace vxtest {

void consoleCapture(bool on) {
    Console& c = console();
    std::lock_guard<std::mutex> lock(c.m);
    c.capture = on;
    c.captured.clear();
}

std::string consoleTake() {
    Console& c = console();
    std::lock_guard<std::mutex> lock(c.m);
    std::string text;
    text.swap(c.captured);
    return text;
}

void logMsgDeferred(bool on) {
    Console& c = console();
    std::lock_guard<std::mutex> lock(c.m);
    if (!on) {
        flushLocked(c);
    }
    c.deferred = on;
}

std::size_t logMsgFlush() {
    Console& c = console();
    std::lock_guard<std::mutex> lock(c.m);
    return flushLocked(c);
}

std::size_t logMsgPending() {
    Console& c = console();
    std::lock_guard<std::mutex> lock(c.m);
    return c.pending.size();
}

std::size_t logMsgDropped() {
    Console& c = console();
    std::lock_guard<std::mutex> lock(c.m);
    return c.dropped;
}

void logMsgHoldNext() {
    hold().armed.store(true, std::memory_order_release);
}

bool logMsgWaitHeld(int timeoutMs) {
    Hold& h = hold();
    std::unique_lock<std::mutex> lock(h.m);
    return h.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&h] { return h.held; });
}

void logMsgRelease() {
    Hold& h = hold();
    h.armed.store(false, std::memory_order_release);
    std::lock_guard<std::mutex> lock(h.m);
    if (h.held) {
        h.released = true;
        h.cv.notify_all();
    }
}

} // namespace vxtest
