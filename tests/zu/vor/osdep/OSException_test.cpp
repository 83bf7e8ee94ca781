/*
 * Checks the codes, texts and source locations carried by the exceptions of the OS layer. A
 * PosixError either picks up errno when it is built or is given a text and a number, and both
 * forms derive the error code from that number. Handlers that catch a base class still get the
 * answers of the thrown type. The assertions at the end are checked at compile time and fix which
 * argument types select which form.
 */
#include "zu/vor/osdep/OSException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <type_traits>

using zu::vor::NarrowString;
using zu::vor::osdep::NotResolvedException;
using zu::vor::osdep::OSException;
using zu::vor::osdep::PosixError;
namespace ex = zu::vor::exception;

namespace {

TEST(PosixError, CodeFollowsTheErrorNumberOfErrno) {
    struct Case {
        int error;
        std::int32_t code;
    } cases[] = {{ENOENT, 7}, {0, 0}, {EACCES, 42}, {EINVAL, 42}};
    for (const Case& c : cases) {
        // The constructor reads errno, so it is set directly before, with no call in between that
        // could change it.
        errno = c.error;
        PosixError e("zu/vor/osdep/Somewhere", 17u);
        EXPECT_EQ(c.code, e.getErrorCode()) << c.error;
        EXPECT_EQ(c.error, e.whatcode()) << c.error;
        EXPECT_STREQ(std::strerror(c.error), e.what()) << c.error;
        EXPECT_STREQ("zu/vor/osdep/Somewhere", e.file);
        EXPECT_EQ(17u, e.line);
    }
    errno = ENOENT;
    // The form without arguments reads errno as well, but leaves the location empty.
    PosixError unlocated;
    EXPECT_EQ(nullptr, unlocated.file);
    EXPECT_EQ(0u, unlocated.line);
}

TEST(PosixError, GivenMessageAndNumber) {
    PosixError e(NarrowString("SharedLibrary::getFunctionPointer failed"), 0, "zu/vor/osdep/SharedLibrary",
                 345);
    EXPECT_STREQ("SharedLibrary::getFunctionPointer failed", e.what());
    EXPECT_EQ(0, e.getErrorCode());
    EXPECT_EQ(0, e.whatcode());
    EXPECT_EQ(345u, e.line);
    // The number 2 is ENOENT, so a given number leads to the same code as one taken from errno.
    EXPECT_EQ(7, PosixError(NarrowString("gone"), 2).getErrorCode());
}

// The base class does not translate the number: ENOENT gives 42 here, where a PosixError gives 7.
// The number itself is still available from whatcode.
TEST(OSException, AnswersFortyTwoWhateverItsNumber) {
    for (int error : {0, ENOENT, EACCES}) {
        OSException e(NarrowString("text"), error);
        EXPECT_EQ(42, e.getErrorCode());
        EXPECT_EQ(error, e.whatcode());
        EXPECT_STREQ("text", e.what());
    }
}

TEST(PosixError, IsCaughtAsItsBasesAndAnswersThroughThem) {
    errno = ENOENT;
    try {
        // ENOENT tells the two classes apart: the answer has to be 7 through the base reference,
        // as a plain OSException would say 42.
        throw PosixError("zu/vor/osdep/File", 3u);
    } catch (const OSException& e) {
        EXPECT_EQ(7, e.getErrorCode());
        EXPECT_EQ(ENOENT, e.whatcode());
    }
    try {
        throw PosixError(NarrowString("x"), EACCES);
    } catch (const ex::Exception& e) {
        EXPECT_EQ(42, e.getErrorCode());
        EXPECT_STREQ("x", e.what());
    }
}

TEST(OSException, CopiesOwnTheirMessage) {
    auto original = std::make_unique<PosixError>(NarrowString("kept text"), EACCES, "f", 9);
    PosixError copy(*original);
    // The original is destroyed before the copy is read, so a copy that merely pointed to the
    // original's text would fail here.
    original.reset();
    EXPECT_STREQ("kept text", copy.what());
    EXPECT_EQ(EACCES, copy.whatcode());
    EXPECT_EQ(9u, copy.line);
}

TEST(OSLayerMembers, TextsAndCodes) {
    NotResolvedException unresolved("zu/vor/osdep/GetRemoteHostName", 72);
    EXPECT_STREQ("Not able to resolve the network name or address", unresolved.what());
    EXPECT_EQ(-1, unresolved.getErrorCode());
    EXPECT_EQ(72u, unresolved.line);

    ex::AccessDenied denied("/c/zu-rt/locked", "zu/vor/osdep/Path", 632);
    EXPECT_STREQ("Access denied: /c/zu-rt/locked", denied.what());
    // The code is written as unsigned because it does not fit a signed 32-bit number. The cast
    // gives the negative value that getErrorCode returns.
    EXPECT_EQ(static_cast<std::int32_t>(0x8ABC7019u), denied.getErrorCode());
    EXPECT_EQ(632u, denied.line);
    EXPECT_STREQ("Access denied: /x", ex::AccessDenied(NarrowString("/x")).what());
}

TEST(NonexistentException2, IsCaughtAsNonexistentExceptionWithItsDetail) {
    try {
        throw ex::NonexistentException2("Parent Node", "zu/kestro/config/Subsystem", 12);
    } catch (const ex::NonexistentException& e) {
        EXPECT_STREQ("The object does not exist: Parent Node", e.what());
        EXPECT_EQ(static_cast<std::int32_t>(0x8ABC700Au), e.getErrorCode());
        // The derived class keeps the code of its base, so a handler that looks at the code cannot
        // tell them apart.
        EXPECT_EQ(ex::NonexistentException().getErrorCode(), e.getErrorCode());
        EXPECT_EQ(12u, e.line);
    }
    // An empty detail still leaves the colon and the space in the text.
    EXPECT_STREQ("The object does not exist: ", ex::NonexistentException2(NarrowString()).what());
}

} // namespace

// A text with an int number, or a line given as int, must not quietly become the errno form.
static_assert(!std::is_constructible<PosixError, const char*, int>::value, "ambiguous PosixError form");
// An unsigned second argument is taken as a line, which is why the tests above write 17u and 3u.
static_assert(std::is_constructible<PosixError, const char*, std::uint32_t>::value,
              "errno form with location");
// Here the int is the error number, and the text has to be a NarrowString.
static_assert(std::is_constructible<PosixError, NarrowString, int>::value, "message form");
