// For tests only, never used by product code: the controls of the XT server library stand-in.
// The library is a module in the test's system directory ("zuqrxxts.out", placed there by
// zu_add_qrxxt_library); it reads these controls and reports what it was asked through names
// the test executable exports, so they outlive each load of the module.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qrxxttest {

enum class Entry {
    Normal,  // an IQRXXT3 for id 2000
    Fails,   // a new IQRXXT3 all the same, with a negative status
    Foreign, // an interface of another type, with status 0
    Empty,   // no interface, with status 0
};

// The next count calls of the entry answer as given; a failure with code.
void entryAnswers(Entry how, int count = 1, std::int32_t code = static_cast<std::int32_t>(0x80004005u));
// Calls of the entry since the last reset.
int entryCalls();

// What the library was asked, in order: "register" (text: name|service|version), "status"
// (first: the code), "flush" (first: the value), "close", "dataChange" (first: the handle,
// second: the status word), "attributeChange" and "accessChange" (first: the handle).
struct Call {
    std::string op;
    std::u16string text;
    std::int64_t first;
    std::int64_t second;
};
std::vector<Call> calls();
std::vector<std::string> operations(); // the ops of calls(), for short comparisons
// Called with each call as it is recorded, outside the controls' lock (so that it may look at
// other stand-ins' logs); an empty function ends it. reset does not.
void onRecord(std::function<void(const Call&)> hook);

// The library's live objects: root interfaces, registrations, and references it holds to
// control environments.
struct Live {
    int roots;
    int registrations;
    int environments;
};
Live live();

// Forgets the calls and the armed answers; the live counts stay.
void reset();

// Moves the library out of the system directory for its lifetime.
class LibraryAbsent {
public:
    LibraryAbsent();
    ~LibraryAbsent();
    LibraryAbsent(const LibraryAbsent&) = delete;
    LibraryAbsent& operator=(const LibraryAbsent&) = delete;
};

} // namespace qrxxttest

// The names through which the library reaches the controls; weak in the library, so that it
// also loads where nothing provides them.
extern "C" {
// The answer of the entry's next call: 0 normal, then the Entry values; code for Fails.
int zuQrxxtsTestEntry(unsigned long interfaceId, std::int32_t* code);
void zuQrxxtsTestRecord(const char* op, const char16_t* text, std::int64_t first, std::int64_t second);
// which: 0 roots, 1 registrations, 2 environment references; delta +1 or -1.
void zuQrxxtsTestCount(int which, int delta);
}
