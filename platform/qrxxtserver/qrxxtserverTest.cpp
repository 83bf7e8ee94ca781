// The controls of the XT server library stand-in, kept in the test executable so that they
// survive the module's unloads. The library calls in on the engine's and the runtime's threads.
#include "qrxxtserverTest.h"

#include "zuRtFs.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace {

struct Controls {
    std::mutex lock;
    qrxxttest::Entry answer = qrxxttest::Entry::Normal;
    // Number of entry calls still to get the set answer; each such call takes one off, and at zero
    // the entry reports Normal.
    int answers = 0;
    std::int32_t code = 0;
    int entryCalls = 0;
    std::vector<qrxxttest::Call> calls;
    std::function<void(const qrxxttest::Call&)> hook;
    // Kept out of the lock as atomics, so counting does not wait behind a thread that is copying
    // the recorded calls.
    std::atomic<int> live[3] = {{0}, {0}, {0}};
};

Controls& TheControls() {
    static Controls* controls = new Controls; // library threads may still report at exit
    return *controls;
}

std::string LibraryPath(const char* suffix) {
    return zuRtHostPath("/c/zu-rt/system/zuqrxxts.out") + suffix;
}

} // namespace

extern "C" int zuQrxxtsTestEntry(unsigned long, std::int32_t* code) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> hold(c.lock);
    ++c.entryCalls;
    // After entryAnswers(how, 2, code) the first two calls return how and store code; the third
    // returns Normal and leaves *code untouched.
    if (c.answers <= 0) {
        return static_cast<int>(qrxxttest::Entry::Normal);
    }
    --c.answers;
    if (code != nullptr) {
        *code = c.code;
    }
    return static_cast<int>(c.answer);
}

extern "C" void zuQrxxtsTestRecord(const char* op, const char16_t* text, std::int64_t first,
                                   std::int64_t second) {
    Controls& c = TheControls();
    const qrxxttest::Call call{op, text != nullptr ? std::u16string(text) : std::u16string(), first, second};
    // The hook is copied under the lock and run after it is released. std::mutex is not recursive,
    // so a hook that asks for calls() or sets another hook would otherwise deadlock. A hook
    // replaced meanwhile may therefore still run once more.
    std::function<void(const qrxxttest::Call&)> hook;
    {
        std::lock_guard<std::mutex> hold(c.lock);
        c.calls.push_back(call);
        hook = c.hook;
    }
    if (hook) {
        hook(call);
    }
}

extern "C" void zuQrxxtsTestCount(int which, int delta) {
    if (which >= 0 && which < 3) {
        TheControls().live[which] += delta;
    }
}

namespace qrxxttest {

void entryAnswers(Entry how, int count, std::int32_t code) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> hold(c.lock);
    c.answer = how;
    c.answers = count;
    c.code = code;
}

int entryCalls() {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.entryCalls;
}

std::vector<Call> calls() {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.calls;
}

std::vector<std::string> operations() {
    std::vector<std::string> out;
    // calls() returns a copy taken under the lock, so the loop runs unlocked and later records
    // cannot disturb it.
    for (const Call& call : calls()) {
        out.push_back(call.op);
    }
    return out;
}

void onRecord(std::function<void(const Call&)> hook) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> hold(c.lock);
    c.hook = std::move(hook);
}

Live live() {
    Controls& c = TheControls();
    // Three separate loads: while other threads are counting, the numbers need not belong to one
    // instant.
    return Live{c.live[0].load(), c.live[1].load(), c.live[2].load()};
}

void reset() {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> hold(c.lock);
    // Zero remaining answers is enough to make the entry Normal again. The hook and the live
    // counts stay as they are.
    c.answers = 0;
    c.entryCalls = 0;
    c.calls.clear();
}

// Moves the library file aside for as long as this object lives; the destructor moves it back
// under its own name.
LibraryAbsent::LibraryAbsent() {
    std::rename(LibraryPath("").c_str(), LibraryPath(".away").c_str());
}

LibraryAbsent::~LibraryAbsent() {
    std::rename(LibraryPath(".away").c_str(), LibraryPath("").c_str());
}

} // namespace qrxxttest
