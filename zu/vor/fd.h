// The fd encoding of typed numeric data: a type descriptor of 16-bit little-endian words (with some
// embedded 8- and 32-bit fields) and a value whose layout the descriptor fixes.
//
// A descriptor is zero or more modifier words (0x2000 or more; class word & 0xE000: 0x4000 is the
// word and a 32-bit length L counting from the length field on, 0x8000 the word alone) and one
// base descriptor (a word below 0x2000). Base codes up to 0x6FF are scalars whose size depends on
// the size class code & 0x1F00 (0x000 none, 0x100 one byte ... 0x600 32 bytes); 0x800 is an array
// (dimension count n, one element record), 0x801 a cluster (element count m, m element records),
// 0x802 and 0x803 fixed-point numbers, the 0x900, 0xA00 and 0xB00 families values that carry
// their own count. An element record is a 32-bit length L (its own 4 bytes included) followed by
// the element's descriptor.
//
// Every size is an unsigned 32-bit number; the rules read only between a position and the end
// given with it, compare sizes (never pointers moved past the end), and write nothing. They are
// the readers of outside bytes too, so they refuse what the encoding cannot describe: a record
// too short for its own element, a cluster of no elements, a modifier of an unknown class, a word
// length above 32768 bits, and arrays and clusters nested deeper than k_MaxNesting.
//
// Failures are SyntaxError with an empty detail (or OutOfRange where stated), file k_File and the
// line of the failing step; the constants below name them.
#pragma once

#include <cstdint>

namespace zu {
namespace vor {
namespace fd {

constexpr const char* k_File = "zu/vor/fd";

// Type words.
constexpr std::uint16_t k_FirstModifier = 0x2000;
constexpr std::uint16_t k_ModifierClassMask = 0xE000;
constexpr std::uint16_t k_LengthModifier = 0x4000;
constexpr std::uint16_t k_PlainModifier = 0x8000;
constexpr std::uint16_t k_SizeClassMask = 0x1F00;

// Base codes.
constexpr std::int16_t k_Int8 = 0x100;
constexpr std::int16_t k_UInt8 = 0x101;
constexpr std::int16_t k_Int8Alias = 0x102; // read as signed 8-bit by the array conversions only
constexpr std::int16_t k_Int16 = 0x200;
constexpr std::int16_t k_UInt16 = 0x201;
constexpr std::int16_t k_Int32 = 0x300;
constexpr std::int16_t k_UInt32 = 0x301;
constexpr std::int16_t k_Float = 0x302;
constexpr std::int16_t k_Int64 = 0x400;
constexpr std::int16_t k_UInt64 = 0x401;
constexpr std::int16_t k_Double = 0x402;
constexpr std::int16_t k_LastScalar = 0x6FF;
constexpr std::int16_t k_Array = 0x800;
constexpr std::int16_t k_Cluster = 0x801;
constexpr std::int16_t k_FixedPoint = 0x802;
constexpr std::int16_t k_FixedPointWithRecords = 0x803;
constexpr std::int16_t k_SizedValue8 = 0x902;
constexpr std::int16_t k_SizedValue6 = 0x903;
constexpr std::int16_t k_ByteStringList = 0x905;

// Limits of what the rules accept.
constexpr std::uint32_t k_MaxWordLength = 32768;
constexpr std::uint32_t k_MaxNesting = 32;

// Lines of the failures.
namespace line {
constexpr std::uint32_t k_MovedOutside = 118; // OutOfRange
constexpr std::uint32_t k_WriteRoom = 256;
constexpr std::uint32_t k_ReadRoom = 291;
constexpr std::uint32_t k_OddValueSize = 511; // OutOfRange: 0xFFFFFFFF cannot be rounded to even
constexpr std::uint32_t k_RecordHead = 526;
constexpr std::uint32_t k_ArrayValueShort = 579;
constexpr std::uint32_t k_DimensionProduct = 586;
constexpr std::uint32_t k_RecordPastEnd = 590;
constexpr std::uint32_t k_ScalarArraySize = 600;
constexpr std::uint32_t k_ElementArraySize = 610;
constexpr std::uint32_t k_ArrayHead = 612;
constexpr std::uint32_t k_ArrayElementPastEnd = 614;
constexpr std::uint32_t k_ArrayCount = 632;
constexpr std::uint32_t k_ClusterValueSize = 632;
constexpr std::uint32_t k_ClusterElementPastEnd = 638;
constexpr std::uint32_t k_ByteStringListSize = 688;
constexpr std::uint32_t k_ClusterCount = 690;
constexpr std::uint32_t k_CountedBytesSize = 701;
constexpr std::uint32_t k_ClusterHead = 703;
constexpr std::uint32_t k_Counted16Size = 714;
constexpr std::uint32_t k_Counted32Size = 726;
constexpr std::uint32_t k_ModifierSize = 746;
constexpr std::uint32_t k_ArrayDescriptorHead = 759;
constexpr std::uint32_t k_ArrayDescriptorSize = 762;
constexpr std::uint32_t k_ClusterDescriptorSize = 775;
constexpr std::uint32_t k_FixedPointHead = 789;
constexpr std::uint32_t k_FixedPointRecords = 819;
// Descriptors the encoding cannot describe.
constexpr std::uint32_t k_RecordTooShort = 831;  // L below 4 + the element's whole descriptor
constexpr std::uint32_t k_EmptyCluster = 833;    // a cluster count of 0
constexpr std::uint32_t k_UnknownModifier = 835; // a modifier class other than 0x4000 and 0x8000
constexpr std::uint32_t k_WordLength = 837;      // a word length above k_MaxWordLength
constexpr std::uint32_t k_NestingDepth = 839;    // arrays and clusters deeper than k_MaxNesting
} // namespace line

// Bytes taken by the modifier or base descriptor that starts at p.
std::uint32_t getDescriptorSize(const std::uint8_t* p, const std::uint8_t* end);

// The position after the 4-byte head of the cluster descriptor at p and k element records.
const std::uint8_t* skipElements(const std::uint8_t* p, std::uint32_t k, const std::uint8_t* end);

// p + getDescriptorSize(p); word is set to the word found there.
const std::uint8_t* nextDescriptorWord(const std::uint8_t* p, std::uint16_t& word, const std::uint8_t* end);

// The first word below 0x2000 at or after p.
const std::uint8_t* skipModifiers(const std::uint8_t* p, const std::uint8_t* end);

// The base descriptor of the element of the record at p.
const std::uint8_t* elementDescriptor(const std::uint8_t* p, const std::uint8_t* end);

// Bytes of the value at v that the descriptor at d describes; v may be null, which gives the
// sizes that do not depend on the value. A v equal to end gives 0. The last element of an array
// or cluster is measured but not compared with the bytes left.
std::uint32_t getValueSize(const std::uint8_t* d, const std::uint8_t* v, const std::uint8_t* end);

// Value bytes of a code taken alone.
std::uint32_t getScalarSize(std::int16_t code);

// Bytes of the smallest power of two of at least 8 bits that holds w bits (0 gives 1).
std::uint32_t bytesForWordLength(std::uint32_t w);

// size + delta; OutOfRange (zu/vor/NumericCast) line 92 when negative, 67 above 0xFFFFFFFF.
std::uint32_t addDelta(std::uint32_t size, std::int64_t delta);

// p moved by delta, which must land in (begin, end]: OutOfRange line k_MovedOutside. The
// magnitude of delta must fit 32 bits (OutOfRange zu/vor/NumericCast, 67; 92 for the least
// 64-bit number).
const std::uint8_t* movePosition(const std::uint8_t* p, const std::uint8_t* begin, const std::uint8_t* end,
                                 std::int64_t delta);
inline std::uint8_t* movePosition(std::uint8_t* p, const std::uint8_t* begin, const std::uint8_t* end,
                                  std::int64_t delta) {
    return const_cast<std::uint8_t*>(movePosition(static_cast<const std::uint8_t*>(p), begin, end, delta));
}

// Bounded little-endian element writers: the number of bytes written; SyntaxError line
// k_WriteRoom, nothing written, when they do not fit before end.
std::uint32_t writeElement(std::uint32_t value, std::uint8_t* p, const std::uint8_t* end);
std::uint32_t writeElement(std::int16_t value, std::uint8_t* p, const std::uint8_t* end);
std::uint32_t writeElement(std::uint64_t value, std::uint8_t* p, const std::uint8_t* end);
std::uint32_t writeElement(std::int64_t value, std::uint8_t* p, const std::uint8_t* end);

// Bounded little-endian element readers: SyntaxError line k_ReadRoom, value unchanged, when too
// few bytes lie before end. The caller's position never moves.
void readElement(std::uint8_t& value, const std::uint8_t* p, const std::uint8_t* end);
void readElement(std::int8_t& value, const std::uint8_t* p, const std::uint8_t* end);
void readElement(std::uint16_t& value, const std::uint8_t* p, const std::uint8_t* end);
void readElement(std::int16_t& value, const std::uint8_t* p, const std::uint8_t* end);
void readElement(std::uint32_t& value, const std::uint8_t* p, const std::uint8_t* end);
void readElement(std::int32_t& value, const std::uint8_t* p, const std::uint8_t* end);
void readElement(float& value, const std::uint8_t* p, const std::uint8_t* end);
void readElement(std::uint64_t& value, const std::uint8_t* p, const std::uint8_t* end);
void readElement(std::int64_t& value, const std::uint8_t* p, const std::uint8_t* end);
void readElement(double& value, const std::uint8_t* p, const std::uint8_t* end);

} // namespace fd
} // namespace vor
} // namespace zu
