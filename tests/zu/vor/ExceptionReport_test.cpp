/*
 * Checks how exceptions turn into numeric codes and report texts, up to what reaches the console
 * log. Exceptions are built or thrown here, then handed by pointer to the code lookup, the
 * formatter or the reporter, and the results are compared with fixed expectations. The formatter
 * writes into a buffer the caller supplies, whereas the reporter uses one of its own, so one test
 * delays the log and overwrites the stack in between. The console tests set the levels and start
 * the capture before they report, and read the capture last.
 */
#include "wendo/qystatic/VarDataExceptions.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace ex = zu::vor::exception;
using zu::vor::FormatUnexpectedException;
using zu::vor::GetExceptionErrorCode;

namespace {

TEST(ExceptionFamily, TextsCodesAndBases) {
    struct Case {
        std::shared_ptr<ex::Exception> e;
        const char* text;
        // Written unsigned because values such as 0x8ABC7007 do not fit a positive int32; the
        // casts below turn them into the negative numbers the getters return. Codes are not
        // unique: OutOfRange and BoundExceeded share 0x8ABC7007, so a code alone does not identify
        // the type.
        std::uint32_t code;
    } cases[] = {
        {std::make_shared<ex::Exception>(), "unspecified exception", 0xFFFFFFFFu},
        {std::make_shared<ex::OutOfRange>(), "Out of range", 0x8ABC7007u},
        {std::make_shared<ex::DeserializationError>(), "Failed to deserialize", 0x8ABC7014u},
        {std::make_shared<ex::BufferOverflow>(), "Buffer overflowed", 0x8ABC7017u},
        {std::make_shared<ex::InvalidArgument>(), "Invalid argument(s)", 0x8ABC700Fu},
        {std::make_shared<ex::BoundExceeded>(), "A request was made that would exceed the bounds",
         0x8ABC7007u},
        {std::make_shared<ex::NotImplemented>(), "Not implemented", 0x80004001u},
        {std::make_shared<ex::InvalidOperation>(), "Invalid operation", 0x8ABC700Eu},
        {std::make_shared<ex::InvalidSequence>(), "Invalid UTF8 encoding sequence", 0x8ABC7030u},
        {std::make_shared<ex::UnableToConvert>(), "Unable to convert.", 0x8ABC7034u},
        {std::make_shared<ex::InvalidLocale>(), "Invalid locale", 0x8ABC7024u},
        {std::make_shared<ex::DuplicateException>(), nullptr, 0x8ABC7009u},
        {std::make_shared<ex::NotFound>(), "Not found", 0x8ABC700Au},
        {std::make_shared<ex::BadGuidString>(), "Badly formatted Guid string.", 0x8ABC7032u},
        {std::make_shared<ex::Timeout>(), "Operation timed out", 0x8ABC7003u},
        {std::make_shared<ex::ObjectAlreadyExists>(), "Object already exists", 0x8ABC7009u},
        {std::make_shared<ex::FileAlreadyExists>(), "File already exists", 0x8ABC701Bu},
        {std::make_shared<ex::NonexistentException>(), "The object does not exist", 0x8ABC700Au},
    };
    for (const Case& c : cases) {
        // A null text, as for DuplicateException, leaves the wording unchecked; the code and the
        // empty location are still compared.
        if (c.text != nullptr) {
            EXPECT_STREQ(c.text, c.e->what());
        }
        EXPECT_EQ(static_cast<std::int32_t>(c.code), c.e->getErrorCode()) << c.e->what();
        EXPECT_EQ(static_cast<std::int32_t>(c.code), GetExceptionErrorCode(c.e.get())) << c.e->what();
        EXPECT_EQ(nullptr, c.e->file);
        EXPECT_EQ(0u, c.e->line);
    }
}

TEST(ExceptionFamily, CaughtThroughTheStandardBase) {
    try {
        throw ex::InvalidOperation("zu/vor/Somewhere", 77);
    } catch (const std::exception& e) {
        // The handler sees only the standard base, which has no location fields. The reference
        // form of dynamic_cast throws std::bad_cast if the object is not a family member, so a
        // broken hierarchy fails the test here.
        const auto& member = dynamic_cast<const ex::Exception&>(e);
        EXPECT_STREQ("zu/vor/Somewhere", member.file);
        EXPECT_EQ(77u, member.line);
        // The argument is a plain std::exception pointer, so the lookup has to find the family
        // type at run time.
        EXPECT_EQ(static_cast<std::int32_t>(0x8ABC700Eu), GetExceptionErrorCode(&e));
    }
}

TEST(GetExceptionErrorCode, OutsideTheFamily) {
    const std::int32_t general = static_cast<std::int32_t>(0x80004005u);
    std::bad_alloc noMemory;
    std::runtime_error foreign("foreign");
    TypeErrorException typeError;
    DeserializationErrorException deserializationError;
    // bad_alloc has a code of its own, while the other exceptions here and the null pointer fall
    // back to the general code.
    EXPECT_EQ(2, GetExceptionErrorCode(&noMemory));
    EXPECT_EQ(general, GetExceptionErrorCode(&foreign));
    EXPECT_EQ(general, GetExceptionErrorCode(&typeError));
    EXPECT_EQ(general, GetExceptionErrorCode(&deserializationError));
    EXPECT_EQ(general, GetExceptionErrorCode(nullptr));
    EXPECT_STREQ("VarData type error", typeError.what());
    EXPECT_STREQ("VarData deserialization error", deserializationError.what());
}

TEST(ExceptionReport, TextOfAFamilyMemberWithAndWithoutLocation) {
    char text[1024];
    ex::OutOfRange located("zu/vor/SafeInteger", 125);
    EXPECT_EQ(std::string("\n        Unexpected zu::vor::exception caught \n"
                          "        Thrown From File: zu/vor/SafeInteger\n"
                          "        Thrown From Line:125\n\n"
                          "        Description: Out of range\n"),
              FormatUnexpectedException(&located, text, sizeof text));

    ex::BufferOverflow unlocated;
    EXPECT_EQ(std::string("\n        Unexpected zu::vor::exception caught \n"
                          "        Thrown From File: ???\n"
                          "        Thrown From Line:0\n\n"
                          "        Description: Buffer overflowed\n"),
              FormatUnexpectedException(&unlocated, text, sizeof text));
}

TEST(ExceptionReport, TextOfAStandardException) {
    char text[1024];
    std::bad_alloc noMemory;
    // The wording of bad_alloc differs between standard libraries, so the expected text is put
    // together from what() instead of being spelled out.
    EXPECT_EQ(std::string("\n        Unexpected std::exception caught \n        Description: ") +
                  noMemory.what() + "\n",
              FormatUnexpectedException(&noMemory, text, sizeof text));
}

TEST(ExceptionReport, LongDescriptionIsCutAtTheBuffer) {
    std::string longText(5000, 'x');
    std::runtime_error e(longText);
    // Sixteen bytes more than the size passed on, so that a write past the limit lands in the
    // filler and not in foreign memory.
    char text[1024 + 16];
    std::fill(std::begin(text), std::end(text), '#');
    FormatUnexpectedException(&e, text, 1024);
    // The string constructor stops at the first zero byte, so 1023 characters mean that the
    // terminator took the last of the 1024 bytes.
    EXPECT_EQ(1023u, std::string(text).size());
    EXPECT_EQ('#', text[1024]);
}

TEST(ExceptionReport, ReturnsTheCode) {
    ex::NotFound e("zu/vor/X", 3);
    EXPECT_EQ(static_cast<std::int32_t>(0x8ABC700Au),
              zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__));
}

// Fills a stack frame of its own, where the report's buffer lay.
__attribute__((noinline)) void OverwriteStack() {
    // volatile keeps the compiler from dropping writes to an array that nobody reads.
    volatile char junk[8192];
    for (std::size_t i = 0; i < sizeof junk; ++i) {
        junk[i] = 'J';
    }
}

TEST(ExceptionReport, ReachesTheConsoleLogAfterItsBufferIsGone) {
    zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    // With logging deferred, the messages are still pending when the reporting calls return. Text
    // that lived only in the reporter's stack buffer would be gone by the time it is printed.
    vxtest::logMsgDeferred(true);
    ex::NotFound e("zu/vor/Lookup", 31);
    EXPECT_EQ(static_cast<std::int32_t>(0x8ABC700Au),
              zu::vor::ReportUnexpectedException(&e, "zu/kestro/main/Catcher", 42));
    std::runtime_error foreign("foreign failure");
    zu::vor::ReportUnexpectedException(&foreign, "zu/kestro/main/Catcher", 43);
    // Has to run after both reports and before the flush; a message still pointing into the old
    // frame would then print as J characters.
    OverwriteStack();
    EXPECT_EQ(2u, vxtest::logMsgFlush());
    vxtest::logMsgDeferred(false);
    // The heading carries the place that caught the exception, and the body the place that threw
    // it. The formatted text begins with a newline, which is what ends the heading line.
    EXPECT_EQ("zu/kestro/main/Catcher(42): Release Assertion failed: \n"
              "        Unexpected zu::vor::exception caught \n"
              "        Thrown From File: zu/vor/Lookup\n"
              "        Thrown From Line:31\n\n"
              "        Description: Not found\n\a\n"
              "zu/kestro/main/Catcher(43): Release Assertion failed: \n"
              "        Unexpected std::exception caught \n"
              "        Description: foreign failure\n\a\n",
              console.take());
}

TEST(ExceptionReport, SilentUnlessReleaseAssertionsAreShown) {
    zu::vor::osdep::ScopedConsoleLevels levels(2, false);
    vxtest::ConsoleCapture console;
    ex::NotFound e("zu/vor/Lookup", 31);
    // The code comes back even when nothing is printed, so callers can rely on it whatever the
    // console levels are.
    EXPECT_EQ(static_cast<std::int32_t>(0x8ABC700Au),
              zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__));
    EXPECT_EQ("", console.take());
}

} // namespace
