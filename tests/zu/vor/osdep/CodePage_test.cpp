/*
 * Exercises conversion between bytes and 16-bit units on two paths: a built-in one that maps one
 * byte to one unit, and one through the pointers s_MultiByteToWideChar and s_WideCharToMultiByte.
 * The SystemCodePage fixture swaps these pointers for fakes that log their calls in g_calls, and
 * the tests read back which arguments arrived. Callers pass the end of the output room by
 * reference and get back the end of what was written, so it has to be set again before each reuse.
 * The last tests cover the system locale and its fallback.
 */
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/AnsiToWide.h"
#include "zu/vor/osdep/CodePageFunctions.h"
#include "zu/vor/osdep/DefaultSystemLocale.h"
#include "zu/vor/osdep/OSException.h"
#include "zu/vor/osdep/WideToAnsi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using zu::vor::NarrowString;
using zu::vor::WChar;
using zu::vor::WideString;
using zu::vor::exception::InvalidLocale;
using zu::vor::osdep::AnsiToWide;
using zu::vor::osdep::AnsiToWideLength;
using zu::vor::osdep::PosixError;
using zu::vor::osdep::WideToAnsi;
using zu::vor::osdep::WideToAnsiLength;
namespace osdep = zu::vor::osdep;

namespace {

// Expected text of the file member in thrown exceptions, compared by content; it carries no file
// extension.
const char* const kAnsi = "zu/vor/osdep/AnsiToWide";
const char* const kWide = "zu/vor/osdep/WideToAnsi";

std::u16string Widen(const char* begin, const char* end, const char* locale) {
    // One unit per byte is enough room for the built-in path. The 0xAAAA fill makes a unit that
    // was counted but not written show up in the caller's comparison.
    std::u16string out(std::size_t(end - begin), u'\xAAAA');
    WChar* outEnd = &out[0] + out.size();
    std::uint32_t n = AnsiToWide(begin, end, locale, 0, &out[0], outEnd);
    // The count returned and the end pointer moved by the call must tell the same length before
    // out is cut to it.
    EXPECT_EQ(n, std::uint32_t(outEnd - &out[0]));
    out.resize(n);
    return out;
}

std::string Narrow(const WChar* begin, const WChar* end, const char* locale) {
    // Room for one byte per unit, so this helper suits the built-in path only; a code page that
    // needs two bytes for a unit could run out of space.
    std::string out(std::size_t(end - begin), '\x55');
    char* outEnd = &out[0] + out.size();
    std::uint32_t n = WideToAnsi(begin, end, locale, 0, &out[0], outEnd);
    EXPECT_EQ(n, std::uint32_t(outEnd - &out[0]));
    out.resize(n);
    return out;
}

TEST(BuiltInConversion, ByteForUnit) {
    const char bytes[] = {'A', '\xE9', '\x80', '\xFF', '\0', 'z'};
    EXPECT_EQ((std::u16string{u'A', 0xE9, 0x80, 0xFF, 0, u'z'}), Widen(bytes, bytes + 6, ""));

    // 0xFF is the last unit that fits a byte; from 0x100 on the result is '?'. Zero converts like
    // the others, because the range is given by two pointers and not by a terminator.
    const WChar units[] = {u'A', 0xE9, 0x80, 0xFF, 0x100, 0x20AC, 0xFFFF, 0, u'z'};
    EXPECT_EQ((std::string{'A', '\xE9', '\x80', '\xFF', '?', '?', '?', '\0', 'z'}),
              Narrow(units, units + 9, ""));

    // The forms without a code page behave alike.
    WChar wideOut[2];
    WChar* wideEnd = wideOut + 2;
    // The name US-ASCII does not limit the values to seven bits: 0xE9 still passes through
    // unchanged.
    EXPECT_EQ(2u, AnsiToWide(bytes, bytes + 2, "US-ASCII", wideOut, wideEnd));
    EXPECT_EQ(0xE9, wideOut[1]);
    char narrowOut[2];
    char* narrowEnd = narrowOut + 2;
    // The range holds 0xFF and 0x100, one unit on each side of the limit.
    EXPECT_EQ(2u, WideToAnsi(units + 3, units + 5, "US-ASCII", narrowOut, narrowEnd));
    EXPECT_EQ('?', narrowOut[1]);
}

TEST(BuiltInConversion, LocaleNames) {
    const char bytes[] = "ab";
    const WChar units[] = u"ab";
    for (const char* accepted : {"", "US-ASCII"}) {
        EXPECT_EQ(u"ab", Widen(bytes, bytes + 2, accepted)) << accepted;
        EXPECT_EQ("ab", Narrow(units, units + 2, accepted)) << accepted;
    }
    // Names have to match exactly: a single trailing space is enough for a refusal, and even C and
    // POSIX are not taken.
    for (const char* refused : {"C", "POSIX", "en_US.UTF-8", "US-ASCII "}) {
        WChar w[2];
        WChar* wEnd = w + 2;
        try {
            AnsiToWide(bytes, bytes + 2, refused, 0, w, wEnd);
            ADD_FAILURE() << refused;
        } catch (const InvalidLocale& e) {
            EXPECT_STREQ(kAnsi, e.file);
            // File and line are compared with fixed values, so a change of the line that the
            // conversion reports needs the same change here.
            EXPECT_EQ(101u, e.line);
        }
        char n[2];
        char* nEnd = n + 2;
        try {
            WideToAnsi(units, units + 2, refused, 0, n, nEnd);
            ADD_FAILURE() << refused;
        } catch (const InvalidLocale& e) {
            EXPECT_STREQ(kWide, e.file);
            EXPECT_EQ(102u, e.line);
        }
        // An empty range writes nothing, whatever the name.
        wEnd = w + 2;
        EXPECT_EQ(0u, AnsiToWide(bytes, bytes, refused, 0, w, wEnd));
        EXPECT_EQ(w, wEnd);
        nEnd = n + 2;
        EXPECT_EQ(0u, WideToAnsi(units, units, refused, 0, n, nEnd));
        EXPECT_EQ(n, nEnd);
        // The lengths never look at the name.
        EXPECT_EQ(2u, AnsiToWideLength(bytes, bytes + 2, refused, 0));
        EXPECT_EQ(2u, WideToAnsiLength(units, units + 2, refused));
        EXPECT_EQ(0u, AnsiToWideLength(bytes, bytes, refused));
        EXPECT_EQ(0u, WideToAnsiLength(units, units, refused, 0));
    }
}

TEST(BuiltInConversion, OutputSpaceOfExactlyTheNeededSize) {
    const char bytes[] = "abc";
    const WChar units[] = u"abc";
    WChar w[3];
    WChar* wEnd = w + 3;
    EXPECT_EQ(3u, AnsiToWide(bytes, bytes + 3, "", w, wEnd));
    char n[3];
    char* nEnd = n + 3;
    EXPECT_EQ(3u, WideToAnsi(units, units + 3, "", n, nEnd));

    // One less: PosixError carrying whatever errno holds.
    errno = EINVAL;
    // The call above moved wEnd to the end of its output, so it is set again, now one short of the
    // three units needed.
    wEnd = w + 2;
    try {
        AnsiToWide(bytes, bytes + 3, "", w, wEnd);
        ADD_FAILURE() << "no throw";
    } catch (const PosixError& e) {
        EXPECT_STREQ(kAnsi, e.file);
        EXPECT_EQ(109u, e.line);
        EXPECT_EQ(EINVAL, e.whatcode());
    }
    errno = ENOENT;
    nEnd = n + 2;
    try {
        WideToAnsi(units, units + 3, "", n, nEnd);
        ADD_FAILURE() << "no throw";
    } catch (const PosixError& e) {
        EXPECT_STREQ(kWide, e.file);
        EXPECT_EQ(110u, e.line);
        // getErrorCode gives a mapped number, 7 for ENOENT, whereas whatcode in the case above
        // returns the errno value itself.
        EXPECT_EQ(7, e.getErrorCode());
    }
}

// ---- The system path, through the function pointers that the symbol loader sets.

struct Call {
    // One logged call: count is the source length and capacity the output room. Fields that exist
    // for one direction only get fixed fillers from the other: terminator is 0 from the narrow
    // fake, and both replacement flags are true from the wide one.
    std::uint32_t codePage;
    std::uint32_t flags;
    std::int32_t count;
    bool targetNull;
    std::int32_t capacity;
    std::int32_t terminator;
    bool replacementNull;
    bool replacedNull;
};
std::vector<Call> g_calls;
// While set, both fakes log the call, put EILSEQ in errno and return 0 without converting.
bool g_fail = false;

// A stand-in code page: units up to 0x7FF as one or two bytes (the two-byte form of UTF-8).
std::int32_t FakeMultiByteToWideChar(std::uint32_t codePage, std::uint32_t flags, const char* source,
                                     std::int32_t byteCount, WChar* target, std::int32_t unitCapacity,
                                     std::int32_t terminator) {
    // Logged ahead of the failure switch, so a call that fails leaves an entry too.
    g_calls.push_back({codePage, flags, byteCount, target == nullptr, unitCapacity, terminator, true, true});
    if (g_fail) {
        errno = EILSEQ;
        return 0;
    }
    std::u16string units;
    for (std::int32_t i = 0; i < byteCount; ++i) {
        unsigned char b = static_cast<unsigned char>(source[i]);
        // A byte from 0xC0 up takes the next one with it: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        // At the very end of the range it has no partner and becomes a unit by itself, which keeps
        // the read inside the source.
        if (b >= 0xC0 && i + 1 < byteCount) {
            units.push_back(
                static_cast<WChar>(((b & 0x1F) << 6) | (static_cast<unsigned char>(source[++i]) & 0x3F)));
        } else {
            units.push_back(b);
        }
    }
    // A room of 0 asks for the length alone, so target is not touched and may be null.
    if (unitCapacity == 0) {
        return static_cast<std::int32_t>(units.size());
    }
    // Too little room gives 0 with nothing written, and errno stays as it was.
    if (static_cast<std::int32_t>(units.size()) > unitCapacity) {
        return 0;
    }
    std::copy(units.begin(), units.end(), target);
    return static_cast<std::int32_t>(units.size());
}

std::int32_t FakeWideCharToMultiByte(std::uint32_t codePage, std::uint32_t flags, const WChar* source,
                                     std::int32_t unitCount, char* target, std::int32_t byteCapacity,
                                     const char* replacement, std::int32_t* replaced) {
    g_calls.push_back({codePage, flags, unitCount, target == nullptr, byteCapacity, 0, replacement == nullptr,
                       replaced == nullptr});
    if (g_fail) {
        errno = EILSEQ;
        return 0;
    }
    std::string bytes;
    for (std::int32_t i = 0; i < unitCount; ++i) {
        unsigned u = source[i];
        if (u < 0x80) {
            bytes.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            // For 0x100 the two bytes are 0xC0 | 4 = C4 and 0x80 | 0 = 80. A unit of 0x800 or more
            // ends the whole call with 0 instead, even if earlier units were fine.
            bytes.push_back(static_cast<char>(0xC0 | (u >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            return 0;
        }
    }
    if (byteCapacity == 0) {
        return static_cast<std::int32_t>(bytes.size());
    }
    if (static_cast<std::int32_t>(bytes.size()) > byteCapacity) {
        return 0;
    }
    std::copy(bytes.begin(), bytes.end(), target);
    return static_cast<std::int32_t>(bytes.size());
}

// Installs the stand-ins and puts back what was there.
class SystemCodePage : public ::testing::Test {
protected:
    void SetUp() override {
        // The pointers are shared by the whole process. Their old values are saved before the
        // fakes go in, so that TearDown can give later tests the conversion path they had before.
        savedToWide_ = osdep::s_MultiByteToWideChar;
        savedToAnsi_ = osdep::s_WideCharToMultiByte;
        osdep::s_MultiByteToWideChar = FakeMultiByteToWideChar;
        osdep::s_WideCharToMultiByte = FakeWideCharToMultiByte;
        g_calls.clear();
        g_fail = false;
    }
    void TearDown() override {
        osdep::s_MultiByteToWideChar = savedToWide_;
        osdep::s_WideCharToMultiByte = savedToAnsi_;
    }

private:
    osdep::MultiByteToWideCharFunction savedToWide_ = nullptr;
    osdep::WideCharToMultiByteFunction savedToAnsi_ = nullptr;
};

TEST_F(SystemCodePage, ServesEveryConversionWithItsArguments) {
    // Three bytes but two units, since C3 A9 is a pair to the fake; the built-in path would give
    // three units, so the counts show which path ran.
    const char bytes[] = "a\xC3\xA9";
    WChar w[4];
    WChar* wEnd = w + 4;
    // Any locale name is accepted and ignored.
    EXPECT_EQ(2u, AnsiToWideLength(bytes, bytes + 3, "no such locale"));
    EXPECT_EQ(2u, AnsiToWide(bytes, bytes + 3, "no such locale", w, wEnd));
    EXPECT_EQ(w + 2, wEnd);
    EXPECT_EQ(0xE9, w[1]);
    // One entry for the length and one for the conversion: AnsiToWide goes straight to the system
    // with the caller's room and does not ask for the length first.
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(0u, g_calls[0].codePage);
    EXPECT_EQ(0u, g_calls[0].flags);
    EXPECT_EQ(3, g_calls[0].count);
    EXPECT_TRUE(g_calls[0].targetNull);
    EXPECT_EQ(0, g_calls[0].capacity);
    EXPECT_EQ(-1, g_calls[0].terminator);
    EXPECT_FALSE(g_calls[1].targetNull);
    EXPECT_EQ(4, g_calls[1].capacity);
    EXPECT_EQ(-1, g_calls[1].terminator);

    g_calls.clear();
    const WChar units[] = {u'a', 0xE9, 0x100};
    char n[8];
    char* nEnd = n + 8;
    // 'a' takes one byte, 0xE9 and 0x100 two each: 1 + 2 + 2 = 5.
    EXPECT_EQ(5u, WideToAnsiLength(units, units + 3, "C", 0));
    EXPECT_EQ(5u, WideToAnsi(units, units + 3, "C", 0, n, nEnd));
    EXPECT_EQ("a\xC3\xA9\xC4\x80", std::string(n, nEnd));
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(3, g_calls[0].count);
    EXPECT_TRUE(g_calls[0].targetNull);
    EXPECT_EQ(0, g_calls[0].capacity);
    EXPECT_EQ(8, g_calls[1].capacity);
    for (const Call& c : g_calls) {
        EXPECT_EQ(0u, c.codePage);
        EXPECT_EQ(0u, c.flags);
        EXPECT_TRUE(c.replacementNull);
        EXPECT_TRUE(c.replacedNull);
    }

    // An empty range never reaches the system.
    g_calls.clear();
    wEnd = w + 4;
    EXPECT_EQ(0u, AnsiToWide(bytes, bytes, "", w, wEnd));
    EXPECT_EQ(0u, WideToAnsiLength(units, units, ""));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(SystemCodePage, FailuresThrowPosixErrorFromErrno) {
    g_fail = true;
    const char bytes[] = "ab";
    const WChar units[] = u"ab";
    WChar w[2];
    char n[2];
    // Length and conversion throw from different places in each direction, so the four pairs of
    // file and line tell which of them failed.
    struct Case {
        const char* file;
        std::uint32_t line;
        std::function<void()> f;
    } cases[] = {
        {kAnsi, 174, [&] { AnsiToWideLength(bytes, bytes + 2, ""); }},
        {kAnsi, 205,
         [&] {
             // The end pointer needs a variable of its own, because the conversion takes it by
             // reference and cannot be given the expression w + 2.
             WChar* e = w + 2;
             AnsiToWide(bytes, bytes + 2, "", w, e);
         }},
        {kWide, 185, [&] { WideToAnsiLength(units, units + 2, ""); }},
        {kWide, 212,
         [&] {
             char* e = n + 2;
             WideToAnsi(units, units + 2, "", n, e);
         }},
    };
    for (const Case& c : cases) {
        try {
            c.f();
            ADD_FAILURE() << c.line;
        } catch (const PosixError& e) {
            EXPECT_STREQ(c.file, e.file);
            EXPECT_EQ(c.line, e.line);
            EXPECT_EQ(EILSEQ, e.whatcode());
        }
    }
    // Too little room is the system's failure too (the stand-in answers 0).
    g_fail = false;
    // C3 A9 and x make two units, one more than the room of one, so the fake answers 0 without
    // setting errno.
    const char two[] = "\xC3\xA9x";
    WChar* e = w + 1;
    EXPECT_THROW(AnsiToWide(two, two + 3, "", w, e), PosixError);
}

// An answer of more than the room given cannot be right: it is taken as a failure.
std::int32_t Overclaiming(std::uint32_t, std::uint32_t, const char*, std::int32_t, WChar*,
                          std::int32_t capacity, std::int32_t) {
    // With room for two units it claims three and writes none of them.
    return capacity + 1;
}

TEST_F(SystemCodePage, AnAnswerBeyondTheRoomIsAFailure) {
    osdep::s_MultiByteToWideChar = Overclaiming;
    const char bytes[] = "ab";
    WChar w[2];
    WChar* e = w + 2;
    EXPECT_THROW(AnsiToWide(bytes, bytes + 2, "", w, e), PosixError);
    // A failed conversion leaves the caller's end pointer where it was.
    EXPECT_EQ(w + 2, e);
}

// A length answer that promises more than the conversion then writes.
std::int32_t Generous(std::uint32_t codePage, std::uint32_t flags, const char* source, std::int32_t byteCount,
                      WChar* target, std::int32_t unitCapacity, std::int32_t terminator) {
    // Only the length query is inflated; the conversion itself goes to the normal fake.
    if (target == nullptr) {
        return byteCount + 2;
    }
    return FakeMultiByteToWideChar(codePage, flags, source, byteCount, target, unitCapacity, terminator);
}

TEST_F(SystemCodePage, AStringEndsBehindWhatTheConversionWrote) {
    osdep::s_MultiByteToWideChar = Generous;
    // Four bytes are promised as 4 + 2 = 6 units, but the conversion writes 3. Size, terminator
    // and capacity must all follow the 3, or the string would end in two or more units never
    // written.
    WideString wide("ab\xC3\xA9");
    EXPECT_EQ(u"ab\u00E9", std::u16string(wide.c_str(), wide.size()));
    EXPECT_EQ(0, wide.c_str()[3]);
    EXPECT_EQ(3u, wide.capacity());
}

TEST_F(SystemCodePage, StringsConvertThroughIt) {
    const WChar units[] = {u'a', 0xE9, 0x100, 0};
    // Wide text goes to narrow and back below: three units become five bytes and then three units
    // again, and each capacity equals the converted length.
    NarrowString narrow{WideString(units)};
    EXPECT_EQ("a\xC3\xA9\xC4\x80", std::string(narrow.c_str(), narrow.size()));
    EXPECT_EQ(5u, narrow.capacity());
    WideString wide(narrow);
    EXPECT_EQ(std::u16string(units), std::u16string(wide.c_str(), wide.size()));
    EXPECT_EQ(3u, wide.capacity());

    // A failed conversion leaves the string as it was.
    g_fail = true;
    // Building from wide text needs no conversion, so this works although g_fail is already set;
    // the assignment of narrow text is the first step to reach the fake.
    WideString kept(u"kept");
    EXPECT_THROW(kept = "new", PosixError);
    EXPECT_EQ(u"kept", std::u16string(kept.c_str(), kept.size()));
    EXPECT_THROW(NarrowString{kept}, PosixError);
}

TEST(DefaultSystemLocale, OneObjectBuiltFromTheEnvironment) {
    const std::locale& a = osdep::GetDefaultSystemLocale();
    // Both calls must return a reference to the same object, so the addresses are compared and not
    // just the names.
    EXPECT_EQ(&a, &osdep::GetDefaultSystemLocale());
    // The tests run with LC_ALL=C.
    EXPECT_EQ("C", a.name());
}

TEST(DefaultSystemLocale, AnUnknownEnvironmentLocaleFallsBackToC) {
    const char* saved = std::getenv("LC_ALL");
    // The text is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    std::string savedValue = saved != nullptr ? saved : "";
    ASSERT_EQ(0, setenv("LC_ALL", "xx_NOWHERE.NOTHING", 1));
    // The helper is called directly to build a locale from the changed variable;
    // GetDefaultSystemLocale hands out one shared object, which may date from before the change.
    std::locale fallback = osdep::GetDefaultSystemLocaleHelper();
    // The environment is put back before the check. A variable that was absent is removed and not
    // set to an empty text, since the two are different states.
    if (saved != nullptr) {
        setenv("LC_ALL", savedValue.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    EXPECT_EQ("C", fallback.name());
}

} // namespace
