/*
 * Pins the byte layout of FlexData and the way its buffer grows, shrinks and is copied. A buffer
 * starts with a 4-byte little-endian total that counts itself, then a 2-byte type code, then the
 * value at offset 6. The tests go through the public setters and, by way of FlexDataTestAccess,
 * through the inner steps that size, zero and release the buffer. Used shows the bytes covered by
 * the total, whereas bufferEnd marks the end of the allocation, and the two differ once an object
 * has been narrowed.
 */
#include "zu/vor/FlexData.h"

#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/FlexDataTest.h"

#include "support/HexBytes.h"
#include "support/Thrown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

using zu::vor::FlexData;
using zu::vor::FlexDataTestAccess;
using zu::vor::exception::InvalidArgument;
using zu::vor::exception::OutOfRange;

namespace {

// The used part of the buffer, as the total word gives it.
std::string Used(const FlexData& f) {
    // The object must own a buffer: an empty one returns null here, and the next line reads the
    // first four bytes. The top byte is widened to unsigned before its shift, because a value of
    // 0x80 or more would otherwise reach the sign bit of an int.
    const std::uint8_t* b = f.bufferBegin();
    const std::uint32_t total = b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
    return testsupport::Hex(b, total);
}

using testsupport::Catch;
using testsupport::Thrown;

TEST(FlexData, EmptyObjectHasNoTypeAndNoValue) {
    FlexData f;
    EXPECT_EQ(nullptr, f.bufferBegin());
    EXPECT_EQ(nullptr, f.bufferEnd());
    EXPECT_EQ(0u, f.valueSize());
    EXPECT_EQ(0, f.getTypeCode());
    const Thrown t = Catch([&] { f.toDouble(); });
    EXPECT_EQ("InvalidArgument", t.type);
    EXPECT_EQ("zu/vor/FlexData", t.file);
    EXPECT_EQ(658u, t.line);
    try {
        // The call is repeated to reach the message text, which the captured type, file and line
        // above do not cover.
        f.toDouble();
    } catch (const InvalidArgument& e) {
        EXPECT_STREQ("Invalid argument(s)", e.what());
    }
}

// 1000 is 0x3E8, stored as E8 03 and padded to eight bytes. The total is 4 + 2 + 8 = 14, or 0E,
// and code 0x401 appears as 01 04.
TEST(FlexData, SixtyFourBitValuesHaveTheirExactBuffers) {
    FlexData u(std::uint64_t(1000));
    EXPECT_EQ("0E 00 00 00 01 04 E8 03 00 00 00 00 00 00", Used(u));
    EXPECT_EQ(u.bufferBegin() + 14, u.bufferEnd());
    EXPECT_EQ(u.bufferBegin() + 4, u.typePos());
    EXPECT_EQ(u.bufferBegin() + 6, u.valuePos());
    EXPECT_EQ(8u, u.valueSize());
    EXPECT_EQ(0x401, u.getTypeCode());
    EXPECT_EQ(1000.0, u.toDouble());

    FlexData s(std::int64_t(-2));
    EXPECT_EQ("0E 00 00 00 00 04 FE FF FF FF FF FF FF FF", Used(s));
    EXPECT_EQ(0x400, s.getTypeCode());
    EXPECT_EQ(-2.0, s.toDouble());

    // 2^64 - 1 has no exact double and rounds to 2^64, while the lowest signed value is -2^63
    // exactly.
    EXPECT_EQ(std::ldexp(1.0, 64), FlexData(std::numeric_limits<std::uint64_t>::max()).toDouble());
    EXPECT_EQ(-std::ldexp(1.0, 63), FlexData(std::numeric_limits<std::int64_t>::min()).toDouble());
}

TEST(FlexData, ChangingTheTypeRewritesInPlace) {
    FlexData f(std::uint64_t(1000));
    // Both codes need a 14-byte buffer, so the address must stay the same through the two changes
    // of type.
    const std::uint8_t* const block = f.bufferBegin();
    f.setInt64(-2);
    EXPECT_EQ(block, f.bufferBegin());
    EXPECT_EQ("0E 00 00 00 00 04 FE FF FF FF FF FF FF FF", Used(f));
    f.setUInt64(0x0102030405060708u);
    EXPECT_EQ(block, f.bufferBegin());
    EXPECT_EQ("0E 00 00 00 01 04 08 07 06 05 04 03 02 01", Used(f));
}

TEST(FlexData, MatchingTypeRewritesOnlyTheEightValueBytes) {
    // A 10-byte value: setUInt64 on a matching type must neither zero nor reallocate it.
    FlexData f;
    // The size is passed by reference because setType writes back the size it settled on; here the
    // caller's 10 gives a total of 16, or 0x10.
    std::uint32_t n = 10;
    FlexDataTestAccess::setType(f, 0x401, n);
    EXPECT_EQ("10 00 00 00 01 04 00 00 00 00 00 00 00 00 00 00", Used(f));
    std::uint8_t* const value = FlexDataTestAccess::begin(f) + 6;
    // The marker bytes tell the cases apart: zeroing the value again would turn the last two AA
    // bytes into 00, and a new layout would shrink the total to 0E.
    std::memset(value, 0xAA, 10);
    const std::uint8_t* const block = f.bufferBegin();
    f.setUInt64(1);
    EXPECT_EQ(block, f.bufferBegin());
    EXPECT_EQ("10 00 00 00 01 04 01 00 00 00 00 00 00 00 AA AA", Used(f));
}

TEST(FlexData, SetTypeRoundsTheValueSizeUpToEven) {
    FlexData f;
    // A size of 0 asks setType for the natural size of the code. For 0x101 it reports 1, while the
    // object stores 2, which makes the total 4 + 2 + 2 = 8.
    std::uint32_t n = 0;
    FlexDataTestAccess::setType(f, 0x101, n);
    EXPECT_EQ(1u, n);
    EXPECT_EQ(2u, f.valueSize());
    EXPECT_EQ("08 00 00 00 01 01 00 00", Used(f));

    // Widening grows the buffer; narrowing keeps the allocation and writes the smaller total.
    f.setInt64(-1);
    EXPECT_EQ("0E 00 00 00 00 04 FF FF FF FF FF FF FF FF", Used(f));
    const std::uint8_t* const end = f.bufferEnd();
    n = 0;
    FlexDataTestAccess::setType(f, 0x200, n);
    EXPECT_EQ(2u, n);
    EXPECT_EQ(end, f.bufferEnd());
    EXPECT_EQ("08 00 00 00 00 02 00 00", Used(f));
    // The old value was all FF bytes, so a result of 0 shows that setType cleared the value area
    // when it changed the type.
    EXPECT_EQ(0.0, f.toDouble());

    // A caller's own value size is kept, rounded up in the object only.
    n = 3;
    // 3 is rounded to 4 in the buffer, giving a total of 10, or 0A, but the caller still reads
    // back 3.
    FlexDataTestAccess::setType(f, 0x402, n);
    EXPECT_EQ(3u, n);
    EXPECT_EQ(4u, f.valueSize());
    EXPECT_EQ("0A 00 00 00 02 04 00 00 00 00", Used(f));
}

TEST(FlexData, ResizeBufferNeverShrinksTheAllocation) {
    FlexData f(std::uint64_t(7));
    const std::uint8_t* const end = f.bufferEnd();
    // 6 bytes cover just the total word and the type code, so the value drops out of the used part
    // while its bytes stay in the block.
    std::uint32_t size = 6;
    FlexDataTestAccess::resizeBuffer(f, size);
    EXPECT_EQ(end, f.bufferEnd());
    EXPECT_EQ("06 00 00 00 01 04", Used(f));
    size = 20;
    // The 07 survives although only 6 bytes were in use before this call, so the move to a larger
    // block has to carry over the old allocation and not merely its used part.
    FlexDataTestAccess::resizeBuffer(f, size);
    EXPECT_EQ(f.bufferBegin() + 20, f.bufferEnd());
    // The reallocation keeps what was there; the bytes behind it are not yet set.
    EXPECT_EQ("14 00 00 00 01 04 07 00 00 00 00 00 00 00", testsupport::Hex(f.bufferBegin(), 14));
}

TEST(FlexData, CopiesOwnTheirBuffers) {
    FlexData a(std::int64_t(-2));
    FlexData b(a);
    EXPECT_NE(a.bufferBegin(), b.bufferBegin());
    EXPECT_EQ(Used(a), Used(b));
    // The value position must point into the copy's own block; one taken over from the source
    // would let writes through the copy reach the other object.
    EXPECT_EQ(b.bufferBegin() + 6, b.valuePos());
    b.setUInt64(5);
    EXPECT_EQ(-2.0, a.toDouble());
    EXPECT_EQ(5.0, b.toDouble());

    FlexData c;
    c = a;
    EXPECT_EQ(-2.0, c.toDouble());
    FlexData& self = c; // a plain self-assignment is a compiler warning
    // Self-assignment must not free the buffer before copying from it.
    c = self;
    EXPECT_EQ(-2.0, c.toDouble());
    // Assigning an empty object drops the old buffer and the type with it, and copying an empty
    // object must work without a buffer to read.
    c = FlexData();
    EXPECT_EQ(nullptr, c.bufferBegin());
    EXPECT_EQ(0, c.getTypeCode());
    FlexData d(c);
    EXPECT_EQ(nullptr, d.bufferBegin());

    // A narrowed object holds on to its larger block; its copy takes the used part only.
    FlexData narrowed(std::uint64_t(1));
    std::uint32_t n = 0;
    FlexDataTestAccess::setType(narrowed, 0x101, n);
    ASSERT_EQ(narrowed.bufferBegin() + 14, narrowed.bufferEnd());
    const FlexData e(narrowed);
    EXPECT_EQ(e.bufferBegin() + 8, e.bufferEnd());
    EXPECT_EQ("08 00 00 00 01 01 00 00", Used(e));
    EXPECT_EQ(0.0, e.toDouble());
}

// The first sum is 0xFFFFFFF0 + 0x20 = 0x100000010, too large at once. The second, 0xFFFFFFF0 +
// 0xE = 0xFFFFFFFE, still fits and fails only when the 4 bytes of the total word are added.
TEST(FlexData, InternalFailuresCarryTheirLines) {
    struct Case {
        const char* what;
        std::function<void(FlexData&)> f;
        const char* type;
        const char* file;
        std::uint32_t line;
    } cases[] = {
        {"value size 0xFFFFFFFF",
         [](FlexData& f) {
             std::uint32_t d = 2, n = 0xFFFFFFFFu;
             FlexDataTestAccess::resize(f, d, n, true);
         },
         "OutOfRange", "zu/vor/fd", 511},
        {"descriptor and value above 32 bits",
         [](FlexData& f) {
             std::uint32_t d = 0xFFFFFFF0u, n = 0x20;
             FlexDataTestAccess::resize(f, d, n, false);
         },
         "OutOfRange", "zu/vor/SafeInteger", 125},
        {"that plus the total word above 32 bits",
         [](FlexData& f) {
             std::uint32_t d = 0xFFFFFFF0u, n = 0xE;
             FlexDataTestAccess::resize(f, d, n, false);
         },
         "OutOfRange", "zu/vor/SafeInteger", 125},
        {"used size below 0", [](FlexData& f) { FlexDataTestAccess::grow(f, -15); }, "OutOfRange",
         "zu/vor/NumericCast", 92},
        {"used size above 32 bits", [](FlexData& f) { FlexDataTestAccess::grow(f, 0xFFFFFFFFll); },
         "OutOfRange", "zu/vor/NumericCast", 67},
        {"used size near the 64-bit limit",
         [](FlexData& f) { FlexDataTestAccess::grow(f, std::numeric_limits<std::int64_t>::max()); },
         "OutOfRange", "zu/vor/NumericCast", 67},
        {"zeroing from begin",
         [](FlexData& f) { FlexDataTestAccess::zeroRange(f, FlexDataTestAccess::begin(f), 1); },
         "SyntaxError", "zu/vor/FlexData", 467},
        {"zeroing past end",
         [](FlexData& f) { FlexDataTestAccess::zeroRange(f, FlexDataTestAccess::begin(f) + 6, 9); },
         "SyntaxError", "zu/vor/FlexData", 467},
        {"a type that is not a scalar",
         [](FlexData& f) {
             std::uint32_t n = 0;
             FlexDataTestAccess::setType(f, 0x500, n);
             EXPECT_EQ(16u, n);
             f.toDouble();
         },
         "InvalidArgument", "zu/vor/FlexData", 658},
    };
    for (const Case& c : cases) {
        // The cases count on a fresh 14-byte object: growing by -15 gives -1, and zeroing 9 bytes
        // from offset 6 ends at 15, one past the end. Zeroing from the start is refused because it
        // would hit the total word.
        FlexData f(std::uint64_t(1000));
        const Thrown t = Catch([&] { c.f(f); });
        EXPECT_EQ(c.type, t.type) << c.what;
        EXPECT_EQ(c.file, t.file) << c.what;
        EXPECT_EQ(c.line, t.line) << c.what;
    }
}

TEST(FlexData, FailedFreshLayoutLeavesTheObjectEmpty) {
    FlexData f;
    std::uint32_t d = 0xFFFFFFF0u, n = 0x20;
    // After the failure all the accessors must agree that nothing is held, so that no position
    // points into a buffer that does not exist.
    EXPECT_THROW(FlexDataTestAccess::resize(f, d, n, true), OutOfRange);
    EXPECT_EQ(nullptr, f.bufferBegin());
    EXPECT_EQ(nullptr, f.valuePos());
    EXPECT_EQ(0, f.getTypeCode());
}

TEST(FlexData, ZeroRangeAcceptsTheWholeValueAndTheEnd) {
    FlexData f(std::uint64_t(0xFFFFFFFFFFFFFFFFu));
    FlexDataTestAccess::zeroRange(f, FlexDataTestAccess::begin(f) + 6, 8);
    EXPECT_EQ("0E 00 00 00 01 04 00 00 00 00 00 00 00 00", Used(f));
    // An empty range at the very end is valid; the bound is inclusive for the end position.
    FlexDataTestAccess::zeroRange(f, FlexDataTestAccess::begin(f) + 14, 0);
    // The destructor still runs on f afterwards, so a released object has to be as harmless to
    // destroy as an empty one.
    FlexDataTestAccess::release(f);
    EXPECT_EQ(nullptr, f.bufferBegin());
}

} // namespace
