/*
 * Checks how single numbers and runs of numbers turn from one type into another, as chosen by a
 * 16-bit type code. Encoded builds little-endian bytes, Read hands them to readAs in a range that
 * ends right after the number, and Convert sends a native run through convertArray between two
 * unaligned buffers. The expected values pin the rules for sign extension, truncation, saturation
 * and rounding. Refusals are compared by exception type, file and line, so the reported line
 * numbers are part of what is tested.
 */
#include "zu/vor/FlexDataConversion.h"

#include "zu/vor/Serialize.h"

#include "support/HexBytes.h"
#include "support/Thrown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using testsupport::Bytes;
using testsupport::Catch;
using testsupport::FromHex;
using testsupport::Thrown;
using zu::vor::convertArray;
using zu::vor::readAs;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A number in its encoded form: little-endian.
template <typename S>
Bytes Encoded(S value) {
    Bytes b(sizeof(S));
    zu::vor::WriteLittleEndian(sizeof(S), b.data(), value);
    return b;
}

// S has to match the code, because the code tells readAs how many bytes to take and how to read
// them: 0x402 goes with double, 0x300 with std::int32_t. A narrower S would end the range too
// early and be refused. T is the result type and is independent of the code.
template <typename T, typename S>
T Read(std::int16_t code, S value) {
    const Bytes b = Encoded(value);
    return readAs<T>(code, b.data(), b.data() + b.size());
}

// A run of native numbers through convertArray with equal flags, starting one byte into its
// buffers so that neither run is aligned.
template <typename T, typename S>
std::vector<T> Convert(std::int16_t code, const std::vector<S>& values, int flags = 0) {
    Bytes source(1 + values.size() * sizeof(S));
    // An empty vector may give a null data(), and memcpy must not get a null pointer even for a
    // length of 0.
    if (!values.empty()) {
        std::memcpy(source.data() + 1, values.data(), values.size() * sizeof(S));
    }
    // The fill turns byte 0 into a guard: the check further down fails if the conversion writes in
    // front of the run.
    Bytes destination(1 + values.size() * sizeof(T), 0xCC);
    convertArray<T>(code, std::uint32_t(values.size()), flags, source.data() + 1, flags,
                    destination.data() + 1);
    // The results are copied out into aligned storage, since reading a T straight from the odd
    // address would be a misaligned access.
    std::vector<T> result(values.size());
    if (!values.empty()) {
        std::memcpy(result.data(), destination.data() + 1, values.size() * sizeof(T));
    }
    EXPECT_EQ(0xCC, destination[0]);
    return result;
}

// The same bytes differ by code: FE FF is -2 under 0x200 and 65534 under 0x201. Eight FF bytes
// under 0x401 are 2^64 - 1, which the 53-bit significand of a double cannot hold, so the result
// rounds up to 2^64. 2^63 is a power of two and stays exact.
TEST(FlexDataConversion, ReadAsDoubleOverTheTenCodes) {
    struct Case {
        std::int16_t code;
        const char* bytes;
        double expected;
    } cases[] = {
        {0x100, "FF", -1.0},
        {0x101, "FF", 255.0},
        {0x200, "FE FF", -2.0},
        {0x201, "FE FF", 65534.0},
        {0x300, "00 00 00 80", -2147483648.0},
        {0x301, "FF FF FF FF", 4294967295.0},
        {0x302, "00 00 80 3F", 1.0},
        {0x400, "FE FF FF FF FF FF FF FF", -2.0},
        {0x401, "01 00 00 00 00 00 00 80", std::ldexp(1.0, 63)},
        {0x401, "FF FF FF FF FF FF FF FF", std::ldexp(1.0, 64)},
        {0x402, "00 00 00 00 00 00 F0 BF", -1.0},
    };
    for (const Case& c : cases) {
        const Bytes b = FromHex(c.bytes);
        EXPECT_EQ(c.expected, readAs<double>(c.code, b.data(), b.data() + b.size())) << std::hex << c.code;
        // The one-byte codes are left out here, as cutting a byte from them would leave an empty
        // range.
        if (b.size() > 1) {
            // One byte short: the reader refuses, whatever the code.
            const Thrown t = Catch([&] { readAs<double>(c.code, b.data(), b.data() + b.size() - 1); });
            EXPECT_EQ("SyntaxError", t.type);
            EXPECT_EQ("zu/vor/fd", t.file);
            EXPECT_EQ(291u, t.line) << std::hex << c.code;
        }
    }
    // Codes outside the ten are refused before anything is read.
    for (std::int16_t code : {0x000, 0x102, 0x303, 0x500, 0x800, 0x902, -1}) {
        // With null for both ends the range is empty, so the expected InvalidArgument also shows
        // that the code is checked before the length; the length check would give SyntaxError
        // instead.
        const Thrown t = Catch([&] { readAs<double>(code, nullptr, nullptr); });
        EXPECT_EQ("InvalidArgument", t.type) << code;
        EXPECT_EQ("zu/vor/FlexData", t.file);
        EXPECT_EQ(658u, t.line);
    }
}

TEST(FlexDataConversion, ReadAsIntegerTargets) {
    // Integers keep their value or their low bits; floating point truncates toward zero, through a
    // signed 32-bit number for the narrow targets; out of range saturates and NaN gives 0.
    EXPECT_EQ(0xFFFFFFFFu, (Read<std::uint32_t>(0x100, std::int8_t(-1))));
    // Only the low byte of 0x12345FF survives in the 8-bit target, so the result is 0xFF and not a
    // saturated value that happens to look alike for other inputs.
    EXPECT_EQ(0xFFu, (Read<std::uint8_t>(0x300, std::int32_t(0x12345FF))));
    EXPECT_EQ(0x5678, (Read<std::int16_t>(0x301, std::uint32_t(0x12345678))));
    EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), (Read<std::uint64_t>(0x400, std::int64_t(-1))));
    EXPECT_EQ(-1, (Read<std::int64_t>(0x401, std::numeric_limits<std::uint64_t>::max())));
    EXPECT_EQ(1.0f, (Read<float>(0x402, 1.0)));
    EXPECT_EQ(0.1f, (Read<float>(0x402, 0.1)));

    // Narrow targets saturate at 32 bits first and then keep the low bits. 300.7 becomes 300, or
    // 0x12C, whose low byte 0x2C is 44. 1e10 becomes 0x7FFFFFFF, whose low bits are all ones: -1
    // signed, 255 or 65535 unsigned. -1e10 becomes 0x80000000, whose low bits are 0. The 32-bit
    // and 64-bit unsigned targets do not go that way: -1.5 gives 0 there, but 255 for 8 bits.
    struct Case {
        const char* what;
        double value;
        std::int64_t i8, u8, i16, u16, i32;
        std::uint64_t u32;
        std::int64_t i64;
        std::uint64_t u64;
    } cases[] = {
        {"300.7", 300.7, 44, 44, 300, 300, 300, 300, 300, 300},
        {"-1.5", -1.5, -1, 255, -1, 65535, -1, 0, -1, 0},
        {"-0.5", -0.5, 0, 0, 0, 0, 0, 0, 0, 0},
        {"70000.9", 70000.9, 0x70, 0x70, 0x1170, 0x1170, 70000, 70000, 70000, 70000},
        {"1e10", 1e10, -1, 255, -1, 65535, 0x7FFFFFFF, 0xFFFFFFFFu, 10000000000, 10000000000u},
        {"-1e10", -1e10, 0, 0, 0, 0, -0x7FFFFFFF - 1, 0, -10000000000, 0},
        {"2^63", std::ldexp(1.0, 63), -1, 255, -1, 65535, 0x7FFFFFFF, 0xFFFFFFFFu,
         std::numeric_limits<std::int64_t>::max(), std::uint64_t(1) << 63},
        {"-2^63", -std::ldexp(1.0, 63), 0, 0, 0, 0, -0x7FFFFFFF - 1, 0,
         std::numeric_limits<std::int64_t>::min(), 0},
        {"2^64", std::ldexp(1.0, 64), -1, 255, -1, 65535, 0x7FFFFFFF, 0xFFFFFFFFu,
         std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max()},
        {"infinity", HUGE_VAL, -1, 255, -1, 65535, 0x7FFFFFFF, 0xFFFFFFFFu,
         std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max()},
        {"NaN", kNaN, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.i8, (Read<std::int8_t>(0x402, c.value))) << c.what;
        EXPECT_EQ(c.u8, (Read<std::uint8_t>(0x402, c.value))) << c.what;
        EXPECT_EQ(c.i16, (Read<std::int16_t>(0x402, c.value))) << c.what;
        EXPECT_EQ(c.u16, (Read<std::uint16_t>(0x402, c.value))) << c.what;
        EXPECT_EQ(c.i32, (Read<std::int32_t>(0x402, c.value))) << c.what;
        EXPECT_EQ(c.u32, (Read<std::uint32_t>(0x402, c.value))) << c.what;
        EXPECT_EQ(c.i64, (Read<std::int64_t>(0x402, c.value))) << c.what;
        EXPECT_EQ(c.u64, (Read<std::uint64_t>(0x402, c.value))) << c.what;
        // A float source takes the same path, where it can hold the value.
        if (std::isnan(c.value) || std::fabs(c.value) > 1e9) {
            // The values let through survive the cast unchanged, so the double's expectations
            // still hold: 1e10 is 9765625 times 1024 and fits the 24-bit significand, and the
            // others are powers of two, infinity or NaN. 70000.9 would be rounded by the cast.
            const float f = static_cast<float>(c.value);
            EXPECT_EQ(c.i32, (Read<std::int32_t>(0x302, f))) << c.what;
            EXPECT_EQ(c.u64, (Read<std::uint64_t>(0x302, f))) << c.what;
        }
    }
}

TEST(FlexDataConversion, ConvertArrayElementByElement) {
    // The outer parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ((std::vector<std::int32_t>{-1, 0, 32767}),
              (Convert<std::int32_t>(0x200, std::vector<std::int16_t>{-1, 0, 32767})));
    EXPECT_EQ((std::vector<std::int32_t>{65535, 1}),
              (Convert<std::int32_t>(0x201, std::vector<std::uint16_t>{0xFFFF, 1})));
    // 0x102 elements are signed 8-bit here.
    EXPECT_EQ((std::vector<std::int32_t>{-1, 127}),
              (Convert<std::int32_t>(0x102, std::vector<std::int8_t>{-1, 127})));
    // The array path follows the same narrowing as readAs: 300 keeps its low byte 44, -1 becomes
    // 255, and NaN gives 0.
    EXPECT_EQ((std::vector<std::uint8_t>{44, 255, 0}),
              (Convert<std::uint8_t>(0x402, std::vector<double>{300.7, -1.5, kNaN})));
    // Doubles at 2^63 and above are 2048 apart, so 2^63 + 1 rounds back to 2^63.
    EXPECT_EQ((std::vector<double>{std::ldexp(1.0, 63), 3.0}),
              (Convert<double>(0x401, std::vector<std::uint64_t>{(std::uint64_t(1) << 63) + 1, 3})));
    EXPECT_EQ((std::vector<std::uint64_t>{0xFFFFFFFFFFFFFFFEu, 0}),
              (Convert<std::uint64_t>(0x400, std::vector<std::int64_t>{-2, 0})));
    EXPECT_EQ((std::vector<float>{1.5f, -2.0f}), (Convert<float>(0x302, std::vector<float>{1.5f, -2.0f})));
    EXPECT_EQ((std::vector<std::int16_t>{0x5678}),
              (Convert<std::int16_t>(0x301, std::vector<std::uint32_t>{0x12345678})));
    EXPECT_EQ(
        (std::vector<std::int64_t>{-2147483648ll}),
        (Convert<std::int64_t>(0x300, std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::min()})));
    EXPECT_EQ((std::vector<std::uint32_t>{255}),
              (Convert<std::uint32_t>(0x101, std::vector<std::uint8_t>{255})));
    EXPECT_TRUE((Convert<std::int32_t>(0x200, std::vector<std::int16_t>{})).empty());
}

TEST(FlexDataConversion, ConvertArrayRefusesOtherCodesAndWritesNothing) {
    Bytes source(8, 0x11);
    // 0x102 is missing from this list because convertArray accepts it, although readAs refuses it:
    // the two functions do not take the same set of codes. The buffers hold exactly two 32-bit
    // elements, so an accepted code would change the 0xCC bytes.
    for (std::int16_t code : {0x000, 0x103, 0x500, 0x800, -1}) {
        Bytes destination(8, 0xCC);
        const Thrown t =
            Catch([&] { convertArray<std::int32_t>(code, 2, 0, source.data(), 0, destination.data()); });
        EXPECT_EQ("InvalidArgument", t.type) << code;
        EXPECT_EQ("zu/vor/FlexData", t.file);
        EXPECT_EQ(1749u, t.line);
        EXPECT_EQ(Bytes(8, 0xCC), destination);
    }
    // A count of 0 writes nothing.
    Bytes destination(8, 0xCC);
    convertArray<double>(0x402, 0, 0, source.data(), 0, destination.data());
    EXPECT_EQ(Bytes(8, 0xCC), destination);
}

TEST(FlexDataConversion, UnequalFlagsTakeTheSourceAsLittleEndian) {
    // 0x0102 and -2 as 16-bit little-endian numbers, whatever the machine's order.
    const Bytes source = FromHex("02 01 FE FF");
    struct Flags {
        int source;
        int destination;
    };
    // Both directions have to give the same result. Reading in the other byte order would turn 02
    // 01 into 0x0201 and FE FF into 0xFEFF, so either element would reveal a wrong swap.
    for (const Flags flags : {Flags{0, 1}, Flags{1, 0}}) {
        std::int32_t out[2] = {7, 7};
        convertArray<std::int32_t>(0x200, 2, flags.source, source.data(), flags.destination,
                                   reinterpret_cast<std::uint8_t*>(out));
        EXPECT_EQ(0x0102, out[0]);
        EXPECT_EQ(-2, out[1]);
    }
    // Other unequal flags convert nothing.
    std::int32_t out[2] = {7, 7};
    // This pair neither throws nor writes, so a caller gets no signal; the 7s stored beforehand
    // are what shows it.
    convertArray<std::int32_t>(0x200, 2, 0, source.data(), 2, reinterpret_cast<std::uint8_t*>(out));
    EXPECT_EQ(7, out[0]);
    EXPECT_EQ(7, out[1]);
}

} // namespace
