/*
 * Checks how byte-encoded type descriptors and the values behind them are measured, walked, read
 * and written. Hex strings become an Encoded, which keeps descriptor and value in one buffer, so
 * that both are bounded by the same end. The size rules then either return a number, which is
 * compared with a hand-counted one, or throw, in which case Catch turns the exception into a
 * Thrown whose type, file and line ExpectFailure compares. The later tests build descriptors in
 * code, to drive the rules into long walks, deep nesting and random input.
 */
#include "zu/vor/fd.h"

#include "support/HexBytes.h"
#include "support/Thrown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>

using namespace zu::vor::fd;
using testsupport::Bytes;
using testsupport::Catch;
using testsupport::FromHex;
using testsupport::Hex;
using testsupport::Thrown;

namespace {

// File names as the exceptions carry them, without an extension. Failures of 32-bit arithmetic on
// positions and deltas are reported from the second one, so a case has to name the place that
// really throws.
const char* const kFd = "zu/vor/fd";
const char* const kCast = "zu/vor/NumericCast";

// A descriptor with its value behind it, as FlexData lays them out.
struct Encoded {
    // The value is appended in the body, after descriptorLength has been taken from the bare
    // descriptor. Appending it earlier would make v() point past the value.
    Encoded(const char* descriptorHex, const char* valueHex)
        : bytes(FromHex(descriptorHex)), descriptorLength(bytes.size()) {
        const Bytes value = FromHex(valueHex);
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    // Without a value v() equals end(), so valueSize() answers 0 for such an object and only
    // valueSizeWithoutValue() says something about its descriptor.
    explicit Encoded(const Bytes& descriptor, const Bytes& value = Bytes())
        : bytes(descriptor), descriptorLength(descriptor.size()) {
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    // The three pointers are computed from bytes on each call, not stored, so a copied Encoded, as
    // in the table of crafted descriptors, points into its own buffer. They are valid only while
    // the object lives and bytes is unchanged.
    const std::uint8_t* d() const { return bytes.data(); }
    const std::uint8_t* v() const { return bytes.data() + descriptorLength; }
    const std::uint8_t* end() const { return bytes.data() + bytes.size(); }

    std::uint32_t descriptorSize() const { return getDescriptorSize(d(), end()); }
    // getValueSize is handed the position behind the modifiers. The limit is the end of the value,
    // not of the descriptor, so a descriptor that is too short reads on into the value's bytes.
    std::uint32_t valueSize() const { return getValueSize(skipModifiers(d(), end()), v(), end()); }
    // A null value asks for what the descriptor alone can tell: for an array the 4 bytes per
    // dimension, for the counted kinds the 4 bytes of the count, for a scalar its full size.
    std::uint32_t valueSizeWithoutValue() const {
        return getValueSize(skipModifiers(d(), end()), nullptr, end());
    }

    // Must stay declared before descriptorLength: members are initialised in the order of
    // declaration, and descriptorLength is computed from bytes.size().
    Bytes bytes;
    std::size_t descriptorLength;
};

// Least significant byte first, each conversion keeping the low 8 bits: 0x10000 becomes 00 00 01
// 00.
Bytes U32(std::uint32_t n) {
    return Bytes{std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)};
}
Bytes U16(std::uint16_t n) {
    return Bytes{std::uint8_t(n), std::uint8_t(n >> 8)};
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}
// An element record around a descriptor: its length covers exactly its 4 bytes and the descriptor.
Bytes Record(const Bytes& descriptor) {
    // The descriptor 01 01 becomes 06 00 00 00 01 01. Several tests depend on this exact fit,
    // because a record too short for its content is refused for that reason alone.
    return Join({U32(std::uint32_t(descriptor.size() + 4)), descriptor});
}

void ExpectFailure(const Thrown& t, const char* type, const char* file, std::uint32_t line,
                   const char* what) {
    EXPECT_EQ(type, t.type) << what;
    EXPECT_EQ(file, t.file) << what;
    EXPECT_EQ(line, t.line) << what;
}

// The expected sizes are counted by hand. The 2 x 3 array has a head of 4 bytes and one record of
// 6, so its descriptor takes 10; its value takes 2 * 4 bytes of dimension sizes and 6 * 2 bytes of
// numbers, 20 in all, of which 8 are known without the value. In the array of counted bytes the
// first element takes 4 + 1 = 5 bytes and is rounded up to 6, so the total is 4 + 6 + 6 = 16.
TEST(fd, DescriptorsAndValuesHaveTheirSizes) {
    struct Case {
        const char* what;
        const char* descriptor;
        const char* value;
        std::uint32_t descriptorSize;
        // What is known from the descriptor alone, with a null value. It differs from withValue
        // where the value carries its own size, count or dimensions.
        std::uint32_t withoutValue;
        std::uint32_t withValue;
    } cases[] = {
        // The encoding's own examples.
        {"unsigned 64-bit", "01 04", "E8 03 00 00 00 00 00 00", 2, 8, 8},
        {"2 x 3 array of signed 16-bit", "00 08 02 00 06 00 00 00 00 02",
         "02 00 00 00 03 00 00 00 01 00 02 00 03 00 04 00 05 00 06 00", 10, 8, 20},
        {"cluster of a byte and a double", "01 08 02 00 06 00 00 00 01 01 06 00 00 00 02 04",
         "07 00 00 00 00 00 00 00 F0 3F", 16, 10, 10},
        {"fixed point, flag 0, 20 bits", "02 08 55 00 14 00 AA AA AA AA", "01 02 03 04", 10, 4, 4},
        {"fixed point, flag 1, 20 bits", "02 08 55 01 14 00 AA AA AA AA", "01 02 03 04 05 06", 10, 6, 6},
        {"plain modifier before a float", "00 80 02 03", "00 00 80 3F", 2, 4, 4},
        {"length modifier before a double", "00 40 06 00 00 00 77 77 02 04", "00 00 00 00 00 00 F0 3F", 8, 8,
         8},
        // Every other kind of base code.
        {"no size", "00 00", "", 2, 0, 0},
        {"signed 8-bit", "00 01", "FF", 2, 1, 1},
        {"class 0x100 top", "FF 01", "FF", 2, 1, 1},
        {"unsigned 16-bit", "01 02", "01 00", 2, 2, 2},
        {"float", "02 03", "00 00 80 3F", 2, 4, 4},
        {"double", "02 04", "00 00 00 00 00 00 F0 3F", 2, 8, 8},
        {"16 bytes", "00 05", "", 2, 16, 16},
        {"32 bytes", "00 06", "", 2, 32, 32},
        {"array with a record padded past its element", "00 08 01 00 08 00 00 00 01 01 00 00",
         "03 00 00 00 01 02 03", 12, 4, 7},
        {"array of clusters, each rounded up to even",
         "00 08 01 00 0E 00 00 00 01 08 01 00 06 00 00 00 01 01", "02 00 00 00 01 00 02 00", 18, 4, 8},
        {"array of counted bytes", "00 08 01 00 06 00 00 00 00 09",
         "02 00 00 00 01 00 00 00 41 00 02 00 00 00 42 43", 10, 4, 16},
        {"cluster with a padded record", "01 08 01 00 08 00 00 00 01 02 00 00", "01 00", 12, 2, 2},
        {"fixed point with three records",
         "03 08 00 00 08 00 00 00 00 00 "
         "00 00 08 00 00 00 00 00 00 00 "
         "00 00 14 00 00 00 00 00 00 00 00 00 "
         "00 00 40 00 00 00 00 00 00 00 00 00 00 00 00 00",
         "01 00", 48, 2, 2},
        {"fixed point, 32768 bits", "02 08 00 00 00 80 00 00 00 00", "", 10, 4096, 4096},
        {"value with its size, 0x902", "02 09", "0C 00 00 00 00 00 00 00 00 00 00 00", 2, 8, 12},
        {"value with its size, 0x903", "03 09", "07 00 00 00 00 00 00", 2, 6, 7},
        {"counted byte strings", "05 09", "00 00 02 00 03 61 62 63 00", 2, 4, 9},
        {"counted bytes", "00 09", "05 00 00 00 01 02 03 04 05", 2, 4, 9},
        {"counted bytes, top of family", "FF 09", "01 00 00 00 01", 2, 4, 5},
        {"counted 16-bit units", "00 0A", "03 00 00 00 01 00 02 00 03 00", 2, 4, 10},
        {"counted 32-bit units", "00 0B", "03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00", 2, 4, 16},
        {"0x700", "00 07", "01 02", 2, 0, 0},
        {"0x804", "04 08", "01 02", 2, 0, 0},
        {"0xC00", "00 0C", "01 02", 2, 0, 0},
        {"0x1FFF", "FF 1F", "01 02", 2, 0, 0},
    };
    for (const Case& c : cases) {
        const Encoded e(c.descriptor, c.value);
        EXPECT_EQ(c.descriptorSize, e.descriptorSize()) << c.what;
        EXPECT_EQ(c.withoutValue, e.valueSizeWithoutValue()) << c.what;
        // An empty value text leaves v() at the end of the buffer, where the measured size is 0
        // and not the size in the table, so the comparison would fail for the 16-byte and 32-byte
        // kinds.
        if (e.v() != e.end()) {
            EXPECT_EQ(c.withValue, e.valueSize()) << c.what;
        }
        // At the end of the buffer there is no value to measure.
        EXPECT_EQ(0u, getValueSize(skipModifiers(e.d(), e.end()), e.end(), e.end())) << c.what;
    }
}

// The high byte of a code selects the size, so 0x100 and 0x1FF both give 1. The 0x9xx family is
// the exception: 0x902 gives 8, 0x903 gives 6 and the others tried here 4. The compound codes
// around 0x800 have no scalar size and give 0.
TEST(fd, ScalarSizesAndWordLengths) {
    struct Scalar {
        std::int16_t code;
        std::uint32_t size;
    } scalars[] = {
        {0x000, 0},
        {0x0FF, 0},
        {0x100, 1},
        {0x1FF, 1},
        {0x201, 2},
        {0x302, 4},
        {0x401, 8},
        {0x500, 16},
        {0x600, 32},
        {0x6FF, 32},
        {0x700, 0},
        {0x800, 0},
        {0x801, 0},
        {0x803, 0},
        {0x804, 0},
        {0x902, 8},
        {0x903, 6},
        {0x905, 4},
        {0x9FF, 4},
        {0xA00, 4},
        {0xB00, 4},
        {0xBFF, 4},
        {0xC00, 0},
        {0x1FFF, 0},
        // Words of 0x8000 or more are negative: the size of their class, none above 0x600.
        {std::int16_t(0x8401), 8},
        {std::int16_t(0xFFFF), 0},
    };
    for (const Scalar& s : scalars) {
        // With std::hex a negative code is printed as its unsigned word, so a failure for 0x8401
        // reads 8401 as in the table.
        EXPECT_EQ(s.size, getScalarSize(s.code)) << std::hex << s.code;
    }
    // Bits are rounded up to whole bytes and these to a power of two: 17 bits need 3 bytes and get
    // 4, 33 need 5 and get 8, 32769 need 4097 and get 8192. No bits still give 1 byte. The largest
    // input guards against a round-up that wraps in 32 bits: 0xFFFFFFFF bits must give 2^29 bytes.
    struct Word {
        std::uint32_t bits;
        std::uint32_t bytes;
    } words[] = {{0, 1},  {8, 1},   {9, 2},        {16, 2},       {17, 4},
                 {33, 8}, {65, 16}, {32768, 4096}, {32769, 8192}, {0xFFFFFFFFu, 0x20000000u}};
    for (const Word& w : words) {
        EXPECT_EQ(w.bytes, bytesForWordLength(w.bits)) << w.bits;
    }
}

TEST(fd, WalkersFindThePartsOfADescriptor) {
    // The head takes 4 bytes and the records start at 4 and 10. Skipping n records gives the start
    // of record n, so skipping both gives 16, the end of the descriptor.
    const Encoded cluster("01 08 02 00 06 00 00 00 01 01 06 00 00 00 02 04", "");
    EXPECT_EQ(cluster.d() + 4, skipElements(cluster.d(), 0, cluster.end()));
    EXPECT_EQ(cluster.d() + 10, skipElements(cluster.d(), 1, cluster.end()));
    EXPECT_EQ(cluster.d() + 16, skipElements(cluster.d(), 2, cluster.end()));
    // Steps over the 4 bytes of the record's length: 10 + 4 = 14.
    EXPECT_EQ(cluster.d() + 14, elementDescriptor(cluster.d() + 10, cluster.end()));

    // The length behind the word 0x4000 counts its own 4 bytes and the data, but not the word
    // itself: 2 + 6 = 8 is where the next word starts. A 0x8000 modifier is the word alone, which
    // leads to 10.
    const Encoded modified("00 40 06 00 00 00 77 77 00 80 02 04", "");
    std::uint16_t word = 0;
    // The returned position and the output word belong together: the call starts at the 0x4000
    // modifier, steps over it, and word receives what stands at the new position, here 0x8000.
    EXPECT_EQ(modified.d() + 8, nextDescriptorWord(modified.d(), word, modified.end()));
    EXPECT_EQ(0x8000, word);
    EXPECT_EQ(modified.d() + 10, nextDescriptorWord(modified.d() + 8, word, modified.end()));
    EXPECT_EQ(0x402, word);
    EXPECT_EQ(modified.d() + 10, skipModifiers(modified.d(), modified.end()));
    // Starting at a word that is no modifier, the position must come back unchanged; valueSize()
    // relies on that, as it calls skipModifiers for plain descriptors too.
    EXPECT_EQ(modified.d() + 10, skipModifiers(modified.d() + 10, modified.end()));

    const Encoded array("00 08 01 00 0C 00 00 00 00 80 00 80 01 02", "");
    // From the record at 4: 4 bytes of length and two plain modifiers of 2 bytes each, 4 + 4 + 2 *
    // 2 = 12.
    EXPECT_EQ(array.d() + 12, elementDescriptor(array.d() + 4, array.end()));
}

TEST(fd, ArrayDimensions) {
    // A zero dimension: only the dimension sizes, whatever the element.
    EXPECT_EQ(12u,
              Encoded("00 08 03 00 06 00 00 00 02 04", "05 00 00 00 00 00 00 00 07 00 00 00").valueSize());
    // The second dimension is 9 and the element a cluster, but 0 * 9 elements leave only 2 * 4
    // bytes.
    EXPECT_EQ(8u, Encoded("00 08 02 00 0E 00 00 00 01 08 01 00 06 00 00 00 01 01", "00 00 00 00 09 00 00 00")
                      .valueSize());
    // Two dimensions need 8 bytes of sizes and the buffer ends after 7, so the second size must
    // not be read.
    ExpectFailure(Catch([] { Encoded("00 08 02 00 06 00 00 00 00 02", "02 00 00 00 03 00 00").valueSize(); }),
                  "SyntaxError", kFd, 579, "7 bytes for 2 dimensions");
    // The product is 2^32, which wraps to 0 in 32 bits and would pass for an empty array of 8
    // bytes.
    ExpectFailure(
        Catch([] { Encoded("00 08 02 00 06 00 00 00 00 02", "00 00 01 00 00 00 01 00").valueSize(); }),
        "SyntaxError", kFd, 586, "0x10000 x 0x10000");
}

// Many cases sit exactly on the border of 32 bits. A count of 0xFFFFFFFC bytes plus the count's
// own 4 gives 2^32, as do 2^31 units of 2 bytes and 2^30 units of 4. In the array of scalars the
// 0x10000 * 0x8000 = 2^31 elements still fit, and only the multiplication by 2 bytes overflows. An
// element of size 0xFFFFFFFF is odd, and rounded up to even it would be 2^32, so it ends in
// OutOfRange instead of SyntaxError.
TEST(fd, MalformedDescriptorsAndValuesAreRefused) {
    struct Case {
        const char* what;
        // Each case builds its own bytes inside the callable, so that nothing runs, or throws,
        // before Catch calls it.
        std::function<void()> f;
        const char* type;
        const char* file;
        std::uint32_t line;
    } cases[] = {
        {"word cut short", [] { Encoded("00", "").descriptorSize(); }, "SyntaxError", kFd, 291},
        {"record shorter than its length",
         [] {
             // Three bytes, one fewer than the record's length field itself takes.
             const Bytes b = FromHex("06 00 00");
             elementDescriptor(b.data(), b.data() + b.size());
         },
         "SyntaxError", kFd, 526},
        {"array descriptor size above 32 bits",
         [] { Encoded("00 08 01 00 FF FF FF FF", "").descriptorSize(); }, "SyntaxError", kFd, 762},
        {"length modifier above 32 bits", [] { Encoded("00 40 FE FF FF FF", "").descriptorSize(); },
         "SyntaxError", kFd, 746},
        {"cluster descriptor size above 32 bits",
         [] { Encoded("01 08 01 00 FF FF FF FF", "").descriptorSize(); }, "SyntaxError", kFd, 775},
        {"cluster of 3 bytes measured", [] { Encoded("01 08 01", "").valueSizeWithoutValue(); },
         "SyntaxError", kFd, 703},
        {"cluster head of 3 bytes skipped",
         [] {
             // Skipping 0 records still has to get past the 4-byte head, so a head of 3 bytes is
             // refused even though no record is wanted.
             const Bytes b = FromHex("01 08 01");
             skipElements(b.data(), 0, b.data() + b.size());
         },
         "SyntaxError", kFd, 703},
        {"record past the end, descriptor",
         [] { Encoded("01 08 02 00 10 00 00 00 01 01", "").descriptorSize(); }, "SyntaxError", kFd, 590},
        {"record past the end, value",
         [] { Encoded("01 08 01 00 10 00 00 00 01 01", "").valueSizeWithoutValue(); }, "SyntaxError", kFd,
         590},
        {"array of scalars above 32 bits",
         [] { Encoded("00 08 02 00 06 00 00 00 00 02", "00 00 01 00 00 80 00 00").valueSize(); },
         "SyntaxError", kFd, 600},
        {"array of compound elements above 32 bits",
         [] { Encoded("00 08 01 00 06 00 00 00 02 09", "01 00 00 00 FE FF FF FF").valueSize(); },
         "SyntaxError", kFd, 610},
        {"array element past the end",
         [] { Encoded("00 08 01 00 06 00 00 00 02 09", "02 00 00 00 10 00 00 00 00 00").valueSize(); },
         "SyntaxError", kFd, 614},
        {"array element of size 0xFFFFFFFF",
         [] { Encoded("00 08 01 00 06 00 00 00 02 09", "01 00 00 00 FF FF FF FF").valueSize(); },
         "OutOfRange", kFd, 511},
        {"cluster value above 32 bits",
         [] {
             // The first element states a size of 4 and the second, read 4 bytes further on,
             // 0xFFFFFFFE. Each fits in 32 bits, their sum does not.
             Encoded("01 08 02 00 06 00 00 00 02 09 06 00 00 00 02 09", "04 00 00 00 FE FF FF FF")
                 .valueSize();
         },
         "SyntaxError", kFd, 632},
        {"cluster element past the end",
         [] {
             // The first element claims 0x100 bytes of a value that has 8, so the second would
             // start far behind the end and its size must not be read.
             Encoded("01 08 02 00 06 00 00 00 02 09 06 00 00 00 02 09", "00 01 00 00 08 00 00 00")
                 .valueSize();
         },
         "SyntaxError", kFd, 638},
        {"cluster element of size 0xFFFFFFFF",
         [] { Encoded("01 08 01 00 06 00 00 00 02 09", "FF FF FF FF").valueSize(); }, "OutOfRange", kFd, 511},
        {"counted bytes above 32 bits", [] { Encoded("00 09", "FC FF FF FF").valueSize(); }, "SyntaxError",
         kFd, 701},
        {"counted 16-bit units, 2^31", [] { Encoded("00 0A", "00 00 00 80").valueSize(); }, "SyntaxError",
         kFd, 714},
        {"counted 32-bit units, 2^30", [] { Encoded("00 0B", "00 00 00 40").valueSize(); }, "SyntaxError",
         kFd, 726},
        {"count cut short", [] { Encoded("00 09", "05 00 00").valueSize(); }, "SyntaxError", kFd, 291},
        {"byte strings past the end", [] { Encoded("05 09", "00 00 02 00 05 61 62").valueSize(); },
         "SyntaxError", kFd, 291},
        {"fixed point cut short", [] { Encoded("02 08 00 00 14", "").valueSizeWithoutValue(); },
         "SyntaxError", kFd, 291},
        {"fixed point records cut short",
         [] { Encoded("03 08 00 00 08 00 00 00 00 00 00 00 08", "").descriptorSize(); }, "SyntaxError", kFd,
         291},
        {"modifiers running past the end", [] { Encoded("00 40 10 00 00 00 02 04", "").valueSize(); },
         "SyntaxError", kFd, 291},
    };
    for (const Case& c : cases) {
        ExpectFailure(Catch(c.f), c.type, c.file, c.line, c.what);
    }
    // An array head of fewer than 4 bytes.
    const Bytes head = FromHex("00 08 02");
    // Three bytes hold the array's code but only half of the dimension count.
    ExpectFailure(Catch([&] { getDescriptorSize(head.data(), head.data() + 3); }), "SyntaxError", kFd, 612,
                  "array descriptor of 3 bytes");
}

// Each reader runs twice: with an end that leaves exactly its size, where it must succeed, and
// with one byte less, where it must throw.
TEST(fd, ElementReadersAndWritersAreBoundedAndLittleEndian) {
    const Bytes bytes = FromHex("01 02 03 04 05 06 07 08");
    const std::uint8_t* const p = bytes.data();
    struct Reader {
        const char* what;
        std::uint32_t size;
        // Takes only the end; the start is fixed inside each callable.
        std::function<std::string(const std::uint8_t* end)> read;
    } readers[] = {
        {"u8", 1,
         [&](const std::uint8_t* e) {
             // The starting value differs from the expected one, here and in the other readers, so
             // that a read that stores nothing cannot pass.
             std::uint8_t v = 0xEE;
             readElement(v, p, e);
             return std::to_string(v);
         }},
        {"i8", 1,
         [&](const std::uint8_t* e) {
             std::int8_t v = 9;
             // Start and end are both moved by 7, so the common end p + 1 becomes p + 8. This
             // reads the last byte, 8, and the shortened end leaves an empty range.
             readElement(v, p + 7, e + 7);
             return std::to_string(v);
         }},
        {"u16", 2,
         [&](const std::uint8_t* e) {
             std::uint16_t v = 9;
             readElement(v, p, e);
             return std::to_string(v);
         }},
        {"i16", 2,
         [&](const std::uint8_t* e) {
             std::int16_t v = 9;
             readElement(v, p, e);
             return std::to_string(v);
         }},
        {"u32", 4,
         [&](const std::uint8_t* e) {
             std::uint32_t v = 9;
             readElement(v, p, e);
             return std::to_string(v);
         }},
        {"i32", 4,
         [&](const std::uint8_t* e) {
             std::int32_t v = 9;
             readElement(v, p, e);
             return std::to_string(v);
         }},
        {"float", 4,
         [&](const std::uint8_t* e) {
             float v = 9;
             readElement(v, p, e);
             return std::to_string(v);
         }},
        {"u64", 8,
         [&](const std::uint8_t* e) {
             std::uint64_t v = 9;
             readElement(v, p, e);
             return std::to_string(v);
         }},
        {"i64", 8,
         [&](const std::uint8_t* e) {
             std::int64_t v = 9;
             readElement(v, p, e);
             return std::to_string(v);
         }},
        {"double", 8,
         [&](const std::uint8_t* e) {
             double v = 9;
             readElement(v, p, e);
             return std::to_string(v);
         }},
    };
    // The first bytes taken least significant first: 0x0201 is 513, 0x04030201 is 67305985 and
    // 0x0807060504030201 is 578437695752307201. As floating point the same bytes are tiny numbers
    // that print as 0.000000, which only tells them from the starting 9; their exact decoding is
    // checked further down.
    const char* const expected[] = {"1",
                                    "8",
                                    "513",
                                    "513",
                                    "67305985",
                                    "67305985",
                                    "0.000000",
                                    "578437695752307201",
                                    "578437695752307201",
                                    "0.000000"};
    for (std::size_t i = 0; i < sizeof readers / sizeof readers[0]; ++i) {
        const Reader& r = readers[i];
        EXPECT_EQ(expected[i], r.read(p + r.size)) << r.what;
        ExpectFailure(Catch([&] { r.read(p + r.size - 1); }), "SyntaxError", kFd, 291, r.what);
    }
    // A failed read leaves the value, and the caller's position, as they were.
    std::int16_t v = 77;
    const std::uint8_t* position = p;
    // Two bytes are needed and one is given.
    EXPECT_THROW(readElement(v, position, position + 1), zu::vor::exception::SyntaxError);
    EXPECT_EQ(77, v);
    EXPECT_EQ(p, position);
    // Floating point decodes as IEEE 754, least significant byte first.
    const Bytes one = FromHex("00 00 80 3F 00 00 00 00 00 00 F0 3F");
    float f = 0;
    readElement(f, one.data(), one.data() + 4);
    EXPECT_EQ(1.0f, f);
    double d = 0;
    readElement(d, one.data() + 4, one.data() + 12);
    EXPECT_EQ(1.0, d);

    struct Writer {
        const char* what;
        std::uint32_t size;
        // Returns the number of bytes written, which must equal size.
        std::function<std::uint32_t(std::uint8_t*, const std::uint8_t*)> write;
        const char* image;
    } writers[] = {
        {"u32", 4,
         [](std::uint8_t* q, const std::uint8_t* e) {
             // The cast, here and in the other writers, picks the type and with it the number of
             // bytes written.
             return writeElement(std::uint32_t(0x8ABC7007u), q, e);
         },
         "07 70 BC 8A"},
        {"i16", 2,
         [](std::uint8_t* q, const std::uint8_t* e) { return writeElement(std::int16_t(-2), q, e); },
         "FE FF"},
        {"u64", 8,
         [](std::uint8_t* q, const std::uint8_t* e) {
             return writeElement(std::uint64_t(0x0102030405060708u), q, e);
         },
         "08 07 06 05 04 03 02 01"},
        {"i64", 8,
         [](std::uint8_t* q, const std::uint8_t* e) { return writeElement(std::int64_t(-256), q, e); },
         "00 FF FF FF FF FF FF FF"},
    };
    for (const Writer& w : writers) {
        Bytes out(w.size, 0xCC);
        EXPECT_EQ(w.size, w.write(out.data(), out.data() + out.size())) << w.what;
        EXPECT_EQ(w.image, Hex(out)) << w.what;
        // The buffer has its full size and only the stated end is one byte short. A writer that
        // stores bytes before it checks, or ignores the end, therefore changes the 0xCC filling,
        // which the comparison below detects.
        Bytes shortOut(w.size, 0xCC);
        ExpectFailure(Catch([&] { w.write(shortOut.data(), shortOut.data() + w.size - 1); }), "SyntaxError",
                      kFd, 256, w.what);
        EXPECT_EQ(Bytes(w.size, 0xCC), shortOut) << w.what;
    }
}

// The two bounds differ: a move may land on end, but not on begin. From begin + 4 the delta 12
// reaches end and is accepted, -3 reaches begin + 1 and is accepted, -4 would reach begin and is
// refused.
TEST(fd, PositionsAndSizesMoveWithinTheirBounds) {
    std::uint8_t buffer[16] = {};
    const std::uint8_t* const begin = buffer;
    const std::uint8_t* const end = buffer + 16;
    EXPECT_EQ(end, movePosition(begin + 4, begin, end, 12));
    EXPECT_EQ(begin + 1, movePosition(begin + 4, begin, end, -3));
    EXPECT_EQ(begin + 4, movePosition(begin + 4, begin, end, 0));
    std::uint8_t* writable = buffer + 2;
    // The position may be a writable pointer while the bounds are const.
    EXPECT_EQ(buffer + 6, movePosition(writable, begin, end, 4));
    // A delta whose magnitude fits in 32 bits is judged against the bounds. A larger one already
    // fails in the conversion to 32 bits, hence the other file name. The least 64-bit number has
    // no positive counterpart in 64 bits, so its magnitude cannot be had by negating it.
    struct Case {
        const char* what;
        std::int64_t delta;
        const char* file;
        std::uint32_t line;
    } cases[] = {
        {"to begin", -4, kFd, 118},
        {"before begin", -5, kFd, 118},
        {"past end", 13, kFd, 118},
        {"magnitude above 32 bits", std::int64_t(1) << 32, kCast, 67},
        {"negative magnitude above 32 bits", -(std::int64_t(1) << 32), kCast, 67},
        {"least 64-bit number", std::numeric_limits<std::int64_t>::min(), kCast, 92},
    };
    for (const Case& c : cases) {
        ExpectFailure(Catch([&] { movePosition(begin + 4, begin, end, c.delta); }), "OutOfRange", c.file,
                      c.line, c.what);
    }
    // The results cover both ends of the unsigned 32-bit range: 8 - 8 = 0 and 0xFFFFFFFE + 1 =
    // 0xFFFFFFFF are still allowed, one step further on either side throws, at a different line
    // for each side.
    EXPECT_EQ(10u, addDelta(8, 2));
    EXPECT_EQ(0u, addDelta(8, -8));
    EXPECT_EQ(0xFFFFFFFFu, addDelta(0xFFFFFFFEu, 1));
    ExpectFailure(Catch([] { addDelta(8, -9); }), "OutOfRange", kCast, 92, "below 0");
    ExpectFailure(Catch([] { addDelta(0xFFFFFFFFu, 1); }), "OutOfRange", kCast, 67, "above 32 bits");
}

// Descriptors built to make the size rules run long; the harness's time-out turns a regression
// into a failure.
TEST(fd, CraftedDescriptorsAreSizedOrRefusedQuickly) {
    // 2^32 - 1 elements that each take no bytes.
    EXPECT_EQ(4u, Encoded("00 08 01 00 06 00 00 00 00 07", "FF FF FF FF").valueSize());
    // The element's own size field says 0, so the position would stay on the same 4 bytes for all
    // 2^32 - 1 elements. Only the dimension size counts.
    EXPECT_EQ(4u, Encoded("00 08 01 00 06 00 00 00 02 09", "FF FF FF FF 00 00 00 00").valueSize());
    // 0xFFFF * 0xFFFF is 4294836225, just below 2^32, so the product check lets it through and the
    // walk itself must not visit each empty cluster.
    EXPECT_EQ(8u, Encoded("00 08 02 00 0E 00 00 00 01 08 01 00 06 00 00 00 00 00", "FF FF 00 00 FF FF 00 00")
                      .valueSize());

    struct Case {
        const char* what;
        Encoded encoded;
        // 0: measured without failure
        std::uint32_t descriptorLine;
        // The two lines can differ. At 32769 bits the 0x802 descriptor still has its 10 bytes, and
        // only measuring the value needs the word length. In the 0x803 case the excessive length
        // stands in a later record, which the descriptor's size depends on, while the value is
        // measured from the first length, 8 bits.
        std::uint32_t valueLine;
    };
    // Records of length 0, one cluster inside another: each record is met again and again.
    const Bytes zeroRecords = FromHex("01 08 FF FF 00 00 00 00 01 08 FF FF 00 00 00 00 01 01");
    // 31 records of 8 bytes, each holding a cluster whose two records are the next two.
    Bytes overlapping = FromHex("01 08 02 00");
    // Each pass adds a record of 8 bytes: its length and the head of a cluster of two, whose
    // records are whatever follows. Measuring one record would thus measure the next two, and the
    // work would grow like the Fibonacci numbers. The final 16 bytes give the last clusters plain
    // elements to end on.
    for (int i = 0; i < 29; ++i) {
        overlapping = Join({overlapping, FromHex("08 00 00 00 01 08 02 00")});
    }
    overlapping = Join({overlapping, FromHex("08 00 00 00 01 01 00 00 08 00 00 00 01 01 00 00")});
    // 4 bytes of head and 31 * 8 of records. If the layout were off, the clusters would no longer
    // overlap and the case would test something else.
    ASSERT_EQ(252u, overlapping.size());
    const Case cases[] = {
        {"records of length 0", Encoded(zeroRecords), 831, 831},
        {"overlapping records", Encoded(overlapping), 831, 831},
        {"record of length 5", Encoded(FromHex("01 08 02 00 05 00 00 00 01 01 00 06 00 00 00 01 01")), 831,
         831},
        {"record without room for its modifier",
         Encoded(FromHex("01 08 02 00 06 00 00 00 00 80 01 01 06 00 00 00 01 01")), 831, 831},
        {"record shorter than its cluster",
         Encoded(FromHex("01 08 02 00 08 00 00 00 01 08 01 00 06 00 00 00 01 01 06 00 00 00 01 01")), 831,
         831},
        {"cluster count 0", Encoded(FromHex("01 08 00 00 06 00 00 00 01 01")), 833, 833},
        {"word length 32769", Encoded(FromHex("02 08 00 00 01 80 00 00 00 00")), 0, 837},
        {"record word length 32769",
         Encoded(FromHex("03 08 00 00 08 00 00 00 00 00 00 00 01 80 00 00 00 00 00 00")), 837, 0},
    };
    for (const Case& c : cases) {
        const Thrown d = Catch([&] { c.encoded.descriptorSize(); });
        const Thrown v = Catch([&] { c.encoded.valueSizeWithoutValue(); });
        ExpectFailure(d, c.descriptorLine != 0 ? "SyntaxError" : "", c.descriptorLine != 0 ? kFd : "",
                      c.descriptorLine, c.what);
        ExpectFailure(v, c.valueLine != 0 ? "SyntaxError" : "", c.valueLine != 0 ? kFd : "", c.valueLine,
                      c.what);
    }

    // An array's element record of 6 bytes whose element, through a length modifier, is a cluster
    // further on: four such arrays per cluster, all reaching the next cluster, 15 levels deep,
    // would be measured 4^15 times.
    Bytes shared;
    for (int level = 0; level < 15; ++level) {
        // A level takes 4 bytes of cluster head and 4 records of 18 bytes, 76 in all, so this is
        // where the next level's cluster starts. After the last level it is 15 * 76 = 1140, the
        // start of the cluster of sizeless elements added below the loop.
        const std::size_t next = (level + 1) * 76u;
        shared = Join({shared, FromHex("01 08 04 00")});
        for (int j = 0; j < 4; ++j) {
            // The modifier word stands 12 bytes into the record, behind the record's length, the
            // array's head and the inner record's length. Its own length does not count the word,
            // hence the - 2: at level 0 the first modifier is at 16, its length is 76 - 16 - 2 =
            // 58, and 16 + 2 + 58 leads to 76.
            const std::size_t modifier = shared.size() + 12;
            shared = Join({shared, FromHex("12 00 00 00 00 08 00 00 06 00 00 00 00 40"),
                           U32(std::uint32_t(next - modifier - 2))});
        }
    }
    // Elements of no size: the value position never moves, so no bound on the value cuts the walk short.
    shared = Join({shared, FromHex("01 08 04 00"), Record(FromHex("00 00")), Record(FromHex("00 00")),
                   Record(FromHex("00 00")), Record(FromHex("00 00"))});
    // The value must not be empty: at the end of the buffer every size is 0 and the walk would
    // stop before it starts.
    const Encoded sharedElements(shared, FromHex("00 00"));
    ExpectFailure(Catch([&] { sharedElements.valueSize(); }), "SyntaxError", kFd, 831,
                  "shared array elements");

    // A modifier of any class other than 0x4000 and 0x8000 takes no bytes: skipping it would never end.
    for (std::uint16_t word : {0x2000, 0x3FFF, 0x6000, 0xA000, 0xC123, 0xE000, 0xFFFF}) {
        // The modifier is followed by a valid scalar, so the modifier word alone can be the cause
        // of the failure. 0x2000 and 0x3FFF are both in the list because the low bits must not
        // matter.
        const Bytes modifier = Join({U16(word), FromHex("01 01")});
        const Encoded alone(modifier);
        ExpectFailure(Catch([&] { alone.descriptorSize(); }), "SyntaxError", kFd, 835, "modifier");
        ExpectFailure(Catch([&] { skipModifiers(alone.d(), alone.end()); }), "SyntaxError", kFd, 835,
                      "modifier");
        // Record makes the length cover the modifier too, so the record passes the check of its
        // own size and the failure comes from the modifier, at 835 and not 831.
        const Encoded inCluster(Join({FromHex("01 08 01 00"), Record(modifier)}));
        ExpectFailure(Catch([&] { inCluster.valueSizeWithoutValue(); }), "SyntaxError", kFd, 835,
                      "in a cluster");
    }
}

// n clusters inside each other, each of an inner one and a byte; the innermost holds two bytes.
Bytes NestedClusters(int n) {
    // The innermost cluster takes 16 bytes and each further level adds 4 of head, 4 of record
    // length and 6 for the byte's record: 16 + 31 * 14 = 450 for 32 levels. In the value each byte
    // is padded to 2, so the size is 4 + 31 * 2 = 66.
    Bytes d = FromHex("01 08 02 00 06 00 00 00 01 01 06 00 00 00 01 01");
    for (int i = 1; i < n; ++i) {
        d = Join({FromHex("01 08 02 00"), Record(d), FromHex("06 00 00 00 01 01")});
    }
    return d;
}
// n arrays of one dimension inside each other, around signed 16-bit numbers.
Bytes NestedArrays(int n) {
    // Each level adds a head and a record length, 8 bytes, to the 2 of the number.
    Bytes d = FromHex("00 02");
    for (int i = 0; i < n; ++i) {
        d = Join({FromHex("00 08 01 00"), Record(d)});
    }
    return d;
}

TEST(fd, NestingIsLimitedTo32Levels) {
    // The deepest nesting that is still accepted; one level more must fail both for the descriptor
    // and for the value, which are walked separately.
    const Encoded clusters(NestedClusters(32));
    EXPECT_EQ(450u, clusters.descriptorSize());
    EXPECT_EQ(66u, clusters.valueSizeWithoutValue());
    const Encoded deeperClusters(NestedClusters(33));
    ExpectFailure(Catch([&] { deeperClusters.descriptorSize(); }), "SyntaxError", kFd, 839, "33 clusters");
    ExpectFailure(Catch([&] { deeperClusters.valueSizeWithoutValue(); }), "SyntaxError", kFd, 839,
                  "33 clusters");

    // One element per level: the value is the dimension sizes and one number.
    Bytes dims;
    // Makes 33 sizes of 1, enough for the deeper case; the 32-level value leaves out the last 4
    // bytes.
    for (int i = 0; i < 33; ++i) {
        dims = Join({dims, U32(1)});
    }
    const Encoded arrays(NestedArrays(32), Join({Bytes(dims.begin(), dims.end() - 4), FromHex("07 00")}));
    EXPECT_EQ(32u * 8 + 2, arrays.descriptorSize());
    EXPECT_EQ(32u * 4 + 2, arrays.valueSize());
    const Encoded deeperArrays(NestedArrays(33), Join({dims, FromHex("07 00")}));
    ExpectFailure(Catch([&] { deeperArrays.valueSize(); }), "SyntaxError", kFd, 839, "33 arrays");
}

// Short buffers of words the rules care about, in any order: every rule answers or throws one of
// the family's exceptions, and never reads outside the buffer (the sanitizers watch the reads).
TEST(fd, AnyShortInputIsSizedOrRefused) {
    static const std::uint16_t words[] = {0x0000, 0x0001, 0x0002, 0x0006, 0x0008, 0x0100, 0x0201, 0x0402,
                                          0x0800, 0x0801, 0x0802, 0x0803, 0x0902, 0x0903, 0x0905, 0x0A00,
                                          0x0B00, 0x4000, 0x8000, 0x2000, 0xFFFF, 0x8001, 0x0014, 0x00FF};
    // A fixed seed, and a generator whose sequence the C++ standard prescribes, so a failing round
    // comes up again on the next run.
    std::mt19937 random(13);
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::size_t length = random() % 40;
        Bytes bytes;
        while (bytes.size() < length) {
            // One draw in four adds a single random byte instead of a known word. This shifts the
            // following words to odd offsets and lets the buffer end in the middle of a word. A
            // word may also overshoot the wanted length by one byte.
            const Bytes word = random() % 4 == 0 ? Bytes{std::uint8_t(random())}
                                                 : U16(words[random() % (sizeof words / sizeof words[0])]);
            bytes.insert(bytes.end(), word.begin(), word.end());
        }
        // An exact-size copy, so that a read past its end is a read outside the allocation.
        const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), block.get());
        const std::uint8_t* const d = block.get();
        const std::uint8_t* const end = d + bytes.size();
        // The value may start anywhere in the buffer, even inside the descriptor. An empty buffer
        // is kept apart because the remainder by a size of 0 is undefined; there v equals end.
        const std::uint8_t* const v = d + (bytes.empty() ? 0 : random() % bytes.size());
        // The callables hold references to this round's pointers and run within the round. The
        // last one draws its count when it is called, so changing the rules or their order also
        // changes the buffers of later rounds.
        const std::function<void()> rules[] = {
            [&] { getDescriptorSize(d, end); }, [&] { getValueSize(d, nullptr, end); },
            [&] { getValueSize(d, v, end); },   [&] { getValueSize(skipModifiers(d, end), v, end); },
            [&] { elementDescriptor(d, end); }, [&] { skipElements(d, random() % 4, end); },
        };
        for (const auto& rule : rules) {
            // Only the family's exceptions count as a refusal; one of another type leaves the test
            // and fails it.
            try {
                rule();
            } catch (const zu::vor::exception::Exception&) {
                ++refused;
            }
        }
    }
    // Guards against a generator that no longer produces malformed input, with which the loop
    // would prove little.
    EXPECT_LT(0, refused);
}

} // namespace
