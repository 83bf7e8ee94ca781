/*
 * Checks the exceptions that carry a detail text: the message they build, their code and location,
 * and which base catches them. A helper template throws one type, catches it as a chosen base and
 * copies what the handler saw into a plain record, which the tests compare after the exception is
 * gone. The types fed with narrow text keep their prefix even for an empty detail, while
 * SyntaxError takes wide text and drops the colon when there is nothing to add.
 */
#include "zu/vor/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using zu::vor::NarrowString;
using zu::vor::WChar;
using zu::vor::WideString;
namespace ex = zu::vor::exception;

namespace {

// Keeps the bits and changes the sign: 0x80004005 becomes -2147467259, the form in which
// getErrorCode returns it.
constexpr std::int32_t Code(std::uint32_t code) {
    return static_cast<std::int32_t>(code);
}

// Throws T with the detail, catches it as Base, and reports what the handler saw.
struct Seen {
    // Stays false when the exception slips past the Base handler into the catch-all, so a wrong
    // base shows up as a failed expectation and not as an escaped exception.
    bool caughtAsBase = false;
    // A copy, because the text behind what() need not outlive the exception object.
    std::string what;
    std::int32_t code = 0;
    const char* file = nullptr;
    std::uint32_t line = 0;
};

// Detail comes last so that a direct call can leave it to deduction. The table below spells it
// out, since a function template stored in a std::function needs all its arguments known.
template <typename T, typename Base, typename Detail>
Seen ThrowAndCatch(const Detail& detail) {
    Seen seen;
    try {
        throw T(detail, "zu/vor/Thrower", 241);
    } catch (const Base& e) {
        seen.caughtAsBase = true;
        seen.what = e.what();
        seen.code = e.getErrorCode();
        seen.file = e.file;
        seen.line = e.line;
    } catch (...) {
    }
    return seen;
}

TEST(DetailMembers, PrefixAndDetailCodeAndCatchingByBase) {
    struct Case {
        const char* name;
        std::function<Seen(const char*)> run;
        const char* prefix;
        std::int32_t code;
    } cases[] = {
        {"InvalidArgument2", ThrowAndCatch<ex::InvalidArgument2, ex::InvalidArgument, const char*>,
         "Invalid argument(s): ", Code(0x8ABC700Fu)},
        {"UnexpectedError", ThrowAndCatch<ex::UnexpectedError, ex::Exception, const char*>,
         "Unexpected Error: ", Code(0x80004005u)},
        {"BoundExceeded2", ThrowAndCatch<ex::BoundExceeded2, ex::BoundExceeded, const char*>,
         "A request was made that would exceed the bounds: ", Code(0x8ABC7007u)},
        {"InvalidOperation2", ThrowAndCatch<ex::InvalidOperation2, ex::InvalidOperation, const char*>,
         "Invalid operation: ", Code(0x8ABC700Eu)},
        {"DuplicateException2", ThrowAndCatch<ex::DuplicateException2, ex::DuplicateException, const char*>,
         "The object already exists: ", Code(0x8ABC7009u)},
        {"NotFound2", ThrowAndCatch<ex::NotFound2, ex::NotFound, const char*>,
         "Not found: ", Code(0x8ABC700Au)},
        {"OutOfRange2", ThrowAndCatch<ex::OutOfRange2, ex::OutOfRange, const char*>,
         "Out of range: ", Code(0x8ABC7007u)},
    };
    for (const Case& c : cases) {
        // The empty detail shows that the colon and space of the prefix stay: NotFound2 then reads
        // "Not found: ".
        for (const char* detail : {"Message queue", "", "x"}) {
            Seen seen = c.run(detail);
            EXPECT_TRUE(seen.caughtAsBase) << c.name;
            EXPECT_EQ(std::string(c.prefix) + detail, seen.what) << c.name;
            EXPECT_EQ(c.code, seen.code) << c.name;
            EXPECT_STREQ("zu/vor/Thrower", seen.file) << c.name;
            EXPECT_EQ(241u, seen.line) << c.name;
        }
    }
}

TEST(DetailMembers, NarrowStringDetailsAndDefaults) {
    // Bytes of 0x80 and more and the text after them are kept as given.
    Seen seen = ThrowAndCatch<ex::NotFound2, ex::NotFound>(NarrowString("Caf\xE9 Storage Key"));
    EXPECT_EQ("Not found: Caf\xE9 Storage Key", seen.what);

    // A null detail counts as an empty one, so the message is the bare prefix.
    const char* nullDetail = nullptr;
    ex::InvalidArgument2 fromNull(nullDetail);
    EXPECT_STREQ("Invalid argument(s): ", fromNull.what());
    EXPECT_EQ(nullptr, fromNull.file);
    EXPECT_EQ(0u, fromNull.line);

    // The text is the message field; copies own it.
    ex::BoundExceeded2* original = new ex::BoundExceeded2(NarrowString("Timer queue"));
    ex::BoundExceeded2 copy(*original);
    // Destroying the original first means that a copy still pointing at its text would read freed
    // memory in the next check.
    delete original;
    EXPECT_STREQ("A request was made that would exceed the bounds: Timer queue", copy.what());
    // Equal pointers, not just equal text: what() hands out the storage of this object's own
    // message.
    EXPECT_EQ(copy.message.c_str(), copy.what());
}

TEST(SyntaxError, BuiltFromAWideDetail) {
    struct Case {
        const char* what;
        const WChar* detail;
        const char* expected;
    } cases[] = {
        {"empty", u"", "SyntaxError"},
        {"null", nullptr, "SyntaxError"},
        {"one letter", u"x", "SyntaxError: x"},
        {"a text", u"\\\\host\\proc..", "SyntaxError: \\\\host\\proc.."},
        // Converted with the default locale: above 255 there is no narrow unit.
        {"beyond a byte", u"a\u20ACb\u00E9", "SyntaxError: a?b\xE9"},
    };
    for (const Case& c : cases) {
        ex::SyntaxError fromText(c.detail);
        EXPECT_STREQ(c.expected, fromText.what()) << c.what;
        // The null row goes through WideString as well, so that constructor has to take a null
        // pointer as empty text.
        ex::SyntaxError fromString(WideString(c.detail), "zu/vor/WendoURL", 647);
        EXPECT_STREQ(c.expected, fromString.what()) << c.what;
        EXPECT_EQ(Code(0x8ABC7004u), fromString.getErrorCode());
        EXPECT_STREQ("zu/vor/WendoURL", fromString.file);
        EXPECT_EQ(647u, fromString.line);
        EXPECT_EQ(nullptr, fromText.file);
        EXPECT_EQ(0u, fromText.line);
    }
    try {
        throw ex::SyntaxError(u"fd");
    } catch (const ex::Exception& e) {
        EXPECT_STREQ("SyntaxError: fd", e.what());
    }
}

} // namespace
