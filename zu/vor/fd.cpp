/*
 * Measures how many bytes descriptors and values occupy, finds positions inside them, and reads
 * and writes single numbers before a given end. DescriptorSize, SkipElements and CheckRecord call
 * each other to walk descriptors; ValueSize, ArrayValueSize and ClusterValueSize do the same for
 * values, guided by the descriptor. A depth handed down by value bounds both recursions, and the
 * public functions choose where it starts. No state is kept between calls.
 */
#include "zu/vor/fd.h"

#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/NumericCast.h"
#include "zu/vor/Serialize.h"

#include <limits>

namespace zu {
namespace vor {
namespace fd {

namespace {

// The cast gives the null a type, so that the constructor taking WChar text is chosen. atLine is
// one of the line constants, not the place of the call.
[[noreturn]] void Fail(std::uint32_t atLine) {
    throw exception::SyntaxError(static_cast<const WChar*>(nullptr), k_File, atLine);
}

// Bytes between p and end; none when p lies beyond end.
std::uint64_t Remaining(const std::uint8_t* p, const std::uint8_t* end) noexcept {
    return HasRoom(p, end, 0) ? std::uint64_t(end - p) : 0;
}

// The number at p + offset, read without forming a position beyond end.
template <typename T>
T ReadAt(const std::uint8_t* p, std::uint64_t offset, const std::uint8_t* end) {
    // Only the start is checked here; readElement checks the width of T. With 3 bytes left, a
    // 16-bit read at offset 2 passes this test and then fails there, with the same line constant.
    if (offset > Remaining(p, end)) {
        Fail(line::k_ReadRoom);
    }
    T value = 0;
    readElement(value, p + offset, end);
    return value;
}

// p + n; a position beyond end has nothing to read, so it fails as a read there would.
const std::uint8_t* Advance(const std::uint8_t* p, std::uint64_t n, const std::uint8_t* end) {
    // n may equal the bytes left: the result is then end itself, and the next read fails.
    if (n > Remaining(p, end)) {
        Fail(line::k_ReadRoom);
    }
    return p + n;
}

// A size step checked against 32 bits.
std::uint32_t Checked(std::uint64_t size, std::uint32_t atLine) {
    // Callers add in 64 bits and narrow here, so 2 + 0xFFFFFFFF fails instead of wrapping to 1.
    if (size > 0xFFFFFFFFu) {
        Fail(atLine);
    }
    return static_cast<std::uint32_t>(size);
}

// Rounds up to an even size: 5 gives 6, 6 stays 6. The largest number is refused first because
// adding 1 would wrap it to 0.
std::uint32_t Even(std::uint32_t size) {
    if (size == 0xFFFFFFFFu) {
        throw exception::OutOfRange(k_File, line::k_OddValueSize);
    }
    return (size + 1u) & ~1u;
}

// The nesting level of an array or cluster met inside depth others.
std::uint32_t Enter(std::uint32_t depth) {
    // depth counts the enclosing levels, so 0 to 31 pass and a 33rd level fails. This keeps the
    // recursion, and with it the stack, bounded whatever the input holds.
    if (depth >= k_MaxNesting) {
        Fail(line::k_NestingDepth);
    }
    return depth + 1;
}

std::uint32_t WordLength(std::uint16_t w) {
    // The limit keeps bytesForWordLength at or below 4096 bytes, so the sums built on it stay
    // small.
    if (w > k_MaxWordLength) {
        Fail(line::k_WordLength);
    }
    return w;
}

// Declared ahead because the recursion is circular: DescriptorSize calls SkipElements, which calls
// CheckRecord, which calls DescriptorSize.
std::uint32_t DescriptorSize(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t depth);

// The record at c, of length L, must cover its own 4 bytes and its element's whole descriptor,
// modifiers included. A shorter record lets its element overlap what follows it, so that one
// descriptor is reached along many paths and measuring it can take exponentially long.
void CheckRecord(const std::uint8_t* c, std::uint32_t recordLength, const std::uint8_t* end,
                 std::uint32_t depth) {
    // 6 is the 4-byte length plus the shortest descriptor, one 2-byte word.
    if (recordLength < 6) {
        Fail(line::k_RecordTooShort);
    }
    const std::uint8_t* q = c + 4;
    std::uint64_t total = 4;
    // Each pass adds one modifier, and the pass that meets the base descriptor ends the loop. A
    // 0x4000 modifier with L = 6 takes 8 bytes, so before a scalar word the record needs 4 + 8 + 2
    // = 14. A longer record is accepted.
    while (true) {
        const std::uint16_t word = ReadAt<std::uint16_t>(q, 0, end);
        const std::uint32_t size = DescriptorSize(q, end, depth);
        total += size;
        if (total > recordLength) {
            Fail(line::k_RecordTooShort);
        }
        if (word < k_FirstModifier) {
            return;
        }
        q = Advance(q, size, end);
    }
}

// Returns the position of record k without reading it. depth is the level inside the cluster,
// already counted by the caller.
const std::uint8_t* SkipElements(const std::uint8_t* p, std::uint32_t k, const std::uint8_t* end,
                                 std::uint32_t depth) {
    if (Remaining(p, end) <= 3) {
        Fail(line::k_ClusterHead);
    }
    const std::uint8_t* c = p + 4;
    for (std::uint32_t i = 0; i < k; ++i) {
        const std::uint32_t recordLength = ReadAt<std::uint32_t>(c, 0, end);
        // Must come before the move, so that c goes no further than end. CheckRecord then
        // guarantees at least 6 bytes of progress.
        if (recordLength > Remaining(c, end)) {
            Fail(line::k_RecordPastEnd);
        }
        CheckRecord(c, recordLength, end, depth);
        c += recordLength;
    }
    return c;
}

std::uint32_t DescriptorSize(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t depth) {
    const std::uint16_t word = ReadAt<std::uint16_t>(p, 0, end);
    switch (word & k_ModifierClassMask) {
    case 0:
        break;
    case k_LengthModifier:
        // L counts its own 4 bytes, so only the 2-byte word is added: L = 6 gives 8.
        return Checked(2u + std::uint64_t(ReadAt<std::uint32_t>(p, 2, end)), line::k_ModifierSize);
    case k_PlainModifier:
        return 2;
    default:
        // Its size would be 0: skipping it would never advance.
        Fail(line::k_UnknownModifier);
    }
    // The class bits are 0 here, so the word is below 0x2000 and the cast cannot make it negative.
    switch (static_cast<std::int16_t>(word)) {
    case k_Array: {
        // Called for its check alone: the array's size follows from its record length, so the
        // element is not entered here. ArrayValueSize checks the record when a value with elements
        // is measured.
        Enter(depth);
        if (Remaining(p, end) <= 3) {
            Fail(line::k_ArrayHead);
        }
        // The word and the dimension count take 4 bytes and the record the rest: a record of 6
        // gives 10.
        return Checked(4u + std::uint64_t(ReadAt<std::uint32_t>(p, 4, end)), line::k_ArrayDescriptorSize);
    }
    case k_Cluster: {
        const std::uint32_t level = Enter(depth);
        if (Remaining(p, end) <= 1) {
            Fail(line::k_ClusterCount);
        }
        const std::uint16_t count = ReadAt<std::uint16_t>(p, 2, end);
        if (count == 0) {
            Fail(line::k_EmptyCluster);
        }
        // The last record is not stepped over; its length is simply added. Two records of 6 give
        // 10 + 6 = 16. The result can therefore exceed the bytes left, and callers that move by it
        // go through Advance.
        const std::uint8_t* q = SkipElements(p, count - 1u, end, level);
        return Checked(std::uint64_t(q - p) + ReadAt<std::uint32_t>(q, 0, end),
                       line::k_ClusterDescriptorSize);
    }
    case k_FixedPoint:
        return 10;
    case k_FixedPointWithRecords: {
        std::uint64_t size = 10;
        // Three records follow the first 10 bytes, each with its word length at offset 2. Its size
        // is 8 plus the rounded bytes of that length, so 16 bits give 10, and three such records a
        // total of 40.
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t w = WordLength(ReadAt<std::uint16_t>(p, size + 2, end));
            const std::uint32_t recordSize = Even(bytesForWordLength(w)) + 8u;
            size = Checked(size + recordSize, line::k_FixedPointRecords);
        }
        return static_cast<std::uint32_t>(size);
    }
    default:
        return 2;
    }
}

std::uint32_t ValueSize(const std::uint8_t* d, const std::uint8_t* v, const std::uint8_t* end,
                        std::uint32_t depth);

// The value starts with one 32-bit count per dimension, followed by the elements. A null v gives
// the size of those counts alone, since the number of elements is unknown without them.
std::uint32_t ArrayValueSize(const std::uint8_t* d, const std::uint8_t* v, const std::uint8_t* end,
                             std::uint32_t depth) {
    const std::uint32_t level = Enter(depth);
    if (Remaining(d, end) <= 1) {
        Fail(line::k_ArrayCount);
    }
    const std::uint32_t dimensions = ReadAt<std::uint16_t>(d, 2, end);
    std::uint64_t size = 4u * std::uint64_t(dimensions);
    if (v == nullptr) {
        return static_cast<std::uint32_t>(size);
    }
    if (size > Remaining(v, end)) {
        Fail(line::k_ArrayValueShort);
    }
    // The product starts at 1, so an array of no dimensions holds one element. Checking after
    // every factor keeps the 64-bit multiplication from overflowing; it also means 65536, 65536, 0
    // fails although the full product is 0.
    std::uint64_t count = 1;
    for (std::uint32_t i = 0; i < dimensions; ++i) {
        count = Checked(count * ReadAt<std::uint32_t>(v, 0, end), line::k_DimensionProduct);
        v += 4;
    }
    if (count == 0) {
        return static_cast<std::uint32_t>(size);
    }
    if (Remaining(d, end) <= 3) {
        Fail(line::k_ArrayHead);
    }
    const std::uint8_t* const element = elementDescriptor(d + 4, end);
    CheckRecord(d + 4, ReadAt<std::uint32_t>(d, 4, end), end, level);
    const std::int16_t code = ReadAt<std::int16_t>(element, 0, end);
    // Scalars are packed without padding: three 1-byte elements in one dimension take 4 + 3 = 7
    // bytes. Other elements are each rounded to even below.
    if (code <= k_LastScalar) {
        const std::uint64_t elements = Checked(count * getScalarSize(code), line::k_ScalarArraySize);
        return Checked(size + elements, line::k_ScalarArraySize);
    }
    // Elements can differ in size, so each is measured where it lies. When v has reached end,
    // ValueSize gives 0 and the loop stops.
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t s = Even(ValueSize(element, v, end, level));
        if (s == 0) {
            // The position does not move, so every further element measures 0 as well.
            break;
        }
        size = Checked(size + s, line::k_ElementArraySize);
        // The last element is not stepped over, so v never passes end, but the returned size may
        // exceed the bytes left.
        if (i + 1 < count) {
            if (s > Remaining(v, end)) {
                Fail(line::k_ArrayElementPastEnd);
            }
            v += s;
        }
    }
    return static_cast<std::uint32_t>(size);
}

// Adds the elements in record order, each rounded to even: a 1-byte and a 4-byte scalar give 2 + 4
// = 6. A null v stays null throughout, so the sum then holds only the sizes that need no value.
std::uint32_t ClusterValueSize(const std::uint8_t* d, const std::uint8_t* v, const std::uint8_t* end,
                               std::uint32_t depth) {
    const std::uint32_t level = Enter(depth);
    if (Remaining(d, end) <= 3) {
        Fail(line::k_ClusterHead);
    }
    const std::uint16_t count = ReadAt<std::uint16_t>(d, 2, end);
    if (count == 0) {
        Fail(line::k_EmptyCluster);
    }
    const std::uint8_t* c = d + 4;
    std::uint64_t size = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* const element = elementDescriptor(c, end);
        const std::uint32_t s = Even(ValueSize(element, v, end, level));
        const std::uint32_t recordLength = ReadAt<std::uint32_t>(c, 0, end);
        if (recordLength > Remaining(c, end)) {
            Fail(line::k_RecordPastEnd);
        }
        CheckRecord(c, recordLength, end, level);
        // The next record is found by the stated length, not by the measured element, so surplus
        // bytes in a record are skipped.
        c += recordLength;
        size = Checked(size + s, line::k_ClusterValueSize);
        if (v != nullptr && i + 1 < count) {
            if (s > Remaining(v, end)) {
                Fail(line::k_ClusterElementPastEnd);
            }
            v += s;
        }
    }
    return static_cast<std::uint32_t>(size);
}

// The string count sits at offset 2 of a 4-byte head, and each string is a length byte plus that
// many bytes. Strings of 2 and 0 bytes give 4 + 3 + 1 = 8.
std::uint32_t ByteStringListSize(const std::uint8_t* v, const std::uint8_t* end) {
    const std::uint32_t strings = ReadAt<std::uint16_t>(v, 2, end);
    std::uint64_t size = 4;
    const std::uint8_t* q = Advance(v, 4, end);
    for (std::uint32_t i = 0; i < strings; ++i) {
        const std::uint32_t length = ReadAt<std::uint8_t>(q, 0, end) + 1u;
        size = Checked(size + length, line::k_ByteStringListSize);
        if (i + 1 < strings) {
            q = Advance(q, length, end);
        }
    }
    return static_cast<std::uint32_t>(size);
}

// d must already stand on a base descriptor, as elementDescriptor leaves it: modifiers are not
// skipped here.
std::uint32_t ValueSize(const std::uint8_t* d, const std::uint8_t* v, const std::uint8_t* end,
                        std::uint32_t depth) {
    // Tested before the descriptor is read, so an exhausted value measures 0 whatever d holds.
    if (v == end) {
        return 0;
    }
    const std::int16_t code = ReadAt<std::int16_t>(d, 0, end);
    if (code <= k_LastScalar) {
        return getScalarSize(code);
    }
    switch (code) {
    case k_Array:
        return ArrayValueSize(d, v, end, depth);
    case k_Cluster:
        return ClusterValueSize(d, v, end, depth);
    case k_FixedPoint:
    case k_FixedPointWithRecords: {
        const std::uint8_t flag = ReadAt<std::uint8_t>(d, 3, end);
        const std::uint32_t w = WordLength(ReadAt<std::uint16_t>(d, 4, end));
        // A nonzero flag adds one byte before rounding: 16 bits with the flag give 3, rounded to
        // 4.
        return Even(bytesForWordLength(w) + (flag != 0 ? 1u : 0u));
    }
    case k_SizedValue8:
    case k_SizedValue6:
        if (v == nullptr) {
            return code == k_SizedValue8 ? 8u : 6u;
        }
        // The leading number is the whole size, itself included, so nothing is added.
        return ReadAt<std::uint32_t>(v, 0, end);
    default:
        break;
    }
    const std::uint32_t family = std::uint32_t(code) & 0xFF00u;
    if (family != 0x900 && family != 0xA00 && family != 0xB00) {
        return 0;
    }
    // Without a value only the 4-byte head is certain.
    if (v == nullptr) {
        return 4;
    }
    if (code == k_ByteStringList) {
        return ByteStringListSize(v, end);
    }
    // Held in 64 bits so that the products below cannot wrap: 0x40000000 units of 4 bytes fail in
    // Checked. In family 0xA00 a count of 3 gives 4 + 6 = 10.
    const std::uint64_t count = ReadAt<std::uint32_t>(v, 0, end);
    switch (family) {
    case 0x900:
        return Checked(4u + count, line::k_CountedBytesSize);
    case 0xA00:
        return Checked(4u + 2u * count, line::k_Counted16Size);
    default:
        return Checked(4u + 4u * count, line::k_Counted32Size);
    }
}

// Turns the serializer's overflow exception into this encoding's own failure.
template <typename T>
std::uint32_t WriteNumber(T value, std::uint8_t* p, const std::uint8_t* end) {
    try {
        Serialize(value, p, end);
    } catch (const exception::BufferOverflow&) {
        Fail(line::k_WriteRoom);
    }
    return sizeof(T);
}

template <typename T>
void ReadNumber(T& value, const std::uint8_t* p, const std::uint8_t* end) {
    try {
        Deserialize(value, p, end);
    } catch (const exception::DeserializationError&) {
        Fail(line::k_ReadRoom);
    }
}

template <typename T>
void ReadByte(T& value, const std::uint8_t* p, const std::uint8_t* end) {
    if (!HasRoom(p, end, 1)) {
        Fail(line::k_ReadRoom);
    }
    value = static_cast<T>(*p);
}

// The bits are read as an integer of the same width, which reuses its bounds check and byte order.
// value is assigned only after that read succeeds.
template <typename F, typename Bits>
void ReadFloat(F& value, const std::uint8_t* p, const std::uint8_t* end) {
    Bits bits = 0;
    ReadNumber(bits, p, end);
    value = serialize::FromBits<F>(bits);
}

} // namespace

std::uint32_t getDescriptorSize(const std::uint8_t* p, const std::uint8_t* end) {
    return DescriptorSize(p, end, 0);
}

const std::uint8_t* skipElements(const std::uint8_t* p, std::uint32_t k, const std::uint8_t* end) {
    // Starts at 1 because the cluster at p is itself a level, the same depth DescriptorSize passes
    // for an outermost cluster.
    return SkipElements(p, k, end, 1);
}

const std::uint8_t* nextDescriptorWord(const std::uint8_t* p, std::uint16_t& word, const std::uint8_t* end) {
    const std::uint8_t* const next = Advance(p, getDescriptorSize(p, end), end);
    word = ReadAt<std::uint16_t>(next, 0, end);
    return next;
}

const std::uint8_t* skipModifiers(const std::uint8_t* p, const std::uint8_t* end) {
    std::uint16_t word = ReadAt<std::uint16_t>(p, 0, end);
    // Ends because each modifier takes at least 2 bytes and an unknown class fails.
    while (word >= k_FirstModifier) {
        p = nextDescriptorWord(p, word, end);
    }
    return p;
}

// Steps over the record's length without comparing it with anything; CheckRecord does that.
const std::uint8_t* elementDescriptor(const std::uint8_t* p, const std::uint8_t* end) {
    if (Remaining(p, end) <= 3) {
        Fail(line::k_RecordHead);
    }
    return skipModifiers(p + 4, end);
}

std::uint32_t getValueSize(const std::uint8_t* d, const std::uint8_t* v, const std::uint8_t* end) {
    return ValueSize(d, v, end, 0);
}

std::uint32_t getScalarSize(std::int16_t code) {
    if (code <= k_LastScalar) {
        // Negative codes (words of 0x8000 or more) can have classes above 0x600, which hold nothing.
        static const std::uint32_t sizes[] = {0, 1, 2, 4, 8, 16, 32};
        // 0x302 has class 3 and so gives 4 bytes.
        const std::uint32_t sizeClass = (std::uint32_t(std::uint16_t(code)) & k_SizeClassMask) >> 8;
        return sizeClass < sizeof sizes / sizeof sizes[0] ? sizes[sizeClass] : 0u;
    }
    // These sizes depend on descriptor fields that a code alone lacks; getValueSize would fail
    // reading past the 2-byte descriptor built below.
    if (code >= k_Array && code <= k_FixedPointWithRecords) {
        return 0;
    }
    std::uint8_t descriptor[2];
    writeElement(code, descriptor, descriptor + 2);
    // Covers the codes left, with a null value: 0x902 gives 8, 0x903 gives 6, other counted
    // families 4, the rest 0. ValueSize calls back only for scalar codes, answered by the table,
    // so this cannot loop.
    return getValueSize(descriptor, nullptr, descriptor + 2);
}

std::uint32_t bytesForWordLength(std::uint32_t w) {
    // 64 bits are needed: above 0x80000000 the doubling must reach 2^32, which 32 bits would wrap
    // to 0, and the loop would never end. 9 bits give 16, so 2 bytes.
    std::uint64_t bits = 8;
    while (w > bits) {
        bits *= 2;
    }
    return static_cast<std::uint32_t>(bits / 8);
}

std::uint32_t addDelta(std::uint32_t size, std::int64_t delta) {
    return NumericCast<std::uint32_t>(std::int64_t(size) + delta);
}

const std::uint8_t* movePosition(const std::uint8_t* p, const std::uint8_t* begin, const std::uint8_t* end,
                                 std::int64_t delta) {
    // The least 64-bit number has no magnitude: passed as it is, it fails as a negative.
    const std::int64_t signedMagnitude =
        delta < 0 && delta != std::numeric_limits<std::int64_t>::min() ? -delta : delta;
    const std::uint32_t magnitude = NumericCast<std::uint32_t>(signedMagnitude);
    // Offsets from begin, so that no position outside the buffer is ever formed.
    const std::int64_t offset = std::int64_t(p - begin) + (delta < 0 ? -std::int64_t(magnitude) : magnitude);
    // begin itself is refused and end is accepted, so a delta of 0 fails when p is begin. From
    // offset 5, a delta of -3 gives 2.
    if (offset <= 0 || offset > std::int64_t(end - begin)) {
        throw exception::OutOfRange(k_File, line::k_MovedOutside);
    }
    return begin + offset;
}

std::uint32_t writeElement(std::uint32_t value, std::uint8_t* p, const std::uint8_t* end) {
    return WriteNumber(value, p, end);
}
std::uint32_t writeElement(std::int16_t value, std::uint8_t* p, const std::uint8_t* end) {
    return WriteNumber(value, p, end);
}
std::uint32_t writeElement(std::uint64_t value, std::uint8_t* p, const std::uint8_t* end) {
    return WriteNumber(value, p, end);
}
std::uint32_t writeElement(std::int64_t value, std::uint8_t* p, const std::uint8_t* end) {
    return WriteNumber(value, p, end);
}

// ReadAt picks among these overloads by its T, so each type it reads needs one here.
void readElement(std::uint8_t& value, const std::uint8_t* p, const std::uint8_t* end) {
    ReadByte(value, p, end);
}
void readElement(std::int8_t& value, const std::uint8_t* p, const std::uint8_t* end) {
    ReadByte(value, p, end);
}
void readElement(std::uint16_t& value, const std::uint8_t* p, const std::uint8_t* end) {
    ReadNumber(value, p, end);
}
void readElement(std::int16_t& value, const std::uint8_t* p, const std::uint8_t* end) {
    ReadNumber(value, p, end);
}
void readElement(std::uint32_t& value, const std::uint8_t* p, const std::uint8_t* end) {
    ReadNumber(value, p, end);
}
void readElement(std::int32_t& value, const std::uint8_t* p, const std::uint8_t* end) {
    ReadNumber(value, p, end);
}
void readElement(float& value, const std::uint8_t* p, const std::uint8_t* end) {
    ReadFloat<float, std::uint32_t>(value, p, end);
}
void readElement(std::uint64_t& value, const std::uint8_t* p, const std::uint8_t* end) {
    ReadNumber(value, p, end);
}
void readElement(std::int64_t& value, const std::uint8_t* p, const std::uint8_t* end) {
    ReadNumber(value, p, end);
}
void readElement(double& value, const std::uint8_t* p, const std::uint8_t* end) {
    ReadFloat<double, std::uint64_t>(value, p, end);
}

} // namespace fd
} // namespace vor
} // namespace zu
