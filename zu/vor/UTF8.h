// Conversion between UTF-8 bytes and the 16-bit units of the wide string, unit by unit: every
// unit, a surrogate included, is one sequence of one to three bytes, and exactly those sequences
// decode. A character outside the Basic Multilingual Plane therefore travels as two three-byte
// sequences, one per surrogate; four-byte sequences are refused (peers rely on both).
//
// UTF-8 text is a byte range [begin, end) of char without terminator; bytes are classified as
// unsigned values, so the signedness of char does not matter. Counts are unsigned 32-bit.
// The converters take the source begin by reference and advance it past what they converted;
// when they throw, the cursor and the output written so far stay as they are.
#pragma once

#include "zu/vor/WChar.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace vor {

// The sources and lines that the conversion's exceptions carry.
namespace utf8 {
constexpr const char* k_DecodeSource = "zu/vor/Utf8ToWide";
constexpr const char* k_EncodeSource = "zu/vor/WideToUtf8";
// InvalidSequence: a continuation byte or 0xC0/0xC1 as lead, or a bad two-byte sequence.
constexpr std::uint32_t k_BadTwoByteLine = 62;
// InvalidSequence: a bad or overlong three-byte sequence.
constexpr std::uint32_t k_BadThreeByteLine = 76;
// InvalidSequence: a lead of a four-byte (or longer) sequence.
constexpr std::uint32_t k_FourByteLine = 151;
// InvalidSequence: the lead announces more bytes than remain before the end.
constexpr std::uint32_t k_CutShortLine = 171;
// InvalidArgument: a missing or reversed output buffer.
constexpr std::uint32_t k_DecodeArgumentLine = 272;
constexpr std::uint32_t k_EncodeArgumentLine = 230;
// BufferOverflow: the output did not take the whole source.
constexpr std::uint32_t k_DecodeAllocatedLine = 243;
constexpr std::uint32_t k_DecodeWholeLine = 299;
constexpr std::uint32_t k_EncodeAllocatedLine = 204;
constexpr std::uint32_t k_EncodeWholeLine = 262;
} // namespace utf8

// Reads the one sequence that starts at source, never a byte at or after end, and stores its
// unit in *unit unless unit is null (measuring). Returns the sequence length, 1 to 3.
// InvalidSequence for a malformed, overlong, four-byte or cut-short sequence.
std::uint32_t DecodeUtf8Char(const char* source, const char* end, WChar* unit);

// The sequence length (1 to 3) of one unit. With a null out it only measures. Otherwise it
// writes the sequence at out when the whole of it fits before outEnd and returns its length, or
// writes nothing and returns 0 (no room).
std::uint32_t EncodeUtf8Char(WChar unit, char* out, const char* outEnd);

// The number of units [begin, end) decodes to; 0 for a null begin. InvalidSequence for any
// fault in the text, before anything is converted.
std::uint32_t Utf8ToWideLength(const char* begin, const char* end);

// Decodes from source while bytes remain before end and [out, outEnd) has room for a unit;
// returns the number of units written and leaves source behind the last sequence decoded.
// InvalidArgument for a null out or outEnd before out; a null source converts nothing.
std::uint32_t Utf8ToWide(const char*& source, const char* end, WChar* out, WChar* outEnd);

// A new array of the units of byteCount bytes of text followed by a zero unit; a null text gives
// the array of one zero unit.
std::unique_ptr<WChar[]> Utf8ToWide(const char* text, std::uint32_t byteCount);

// The number of bytes [begin, end) encodes to, stopping before the unit that would carry the
// total past limit; 0 for a null begin. Never throws.
std::uint32_t WideToUtf8Length(const WChar* begin, const WChar* end, std::uint32_t limit) noexcept;

// Encodes from source while units remain and the next sequence fits before outEnd; returns the
// number of bytes written and leaves source behind the last unit encoded.
// InvalidArgument for a null out or outEnd before out; a null source converts nothing.
std::uint32_t WideToUtf8(const WChar*& source, const WChar* end, char* out, char* outEnd);

// A new array of the UTF-8 bytes of [begin, end) followed by a zero byte; a null begin gives the
// array of one zero byte.
std::unique_ptr<char[]> WideToUtf8(const WChar* begin, const WChar* end);

// Decodes all of [begin, end) into [out, outEnd) and returns the units written; BufferOverflow
// when the output did not take the whole text.
std::uint32_t Utf8ToWideWhole(const char* begin, const char* end, WChar* out, WChar* outEnd);

// Encodes all of [begin, end) into [out, outEnd) and returns the bytes written; BufferOverflow
// when the output did not take every unit.
std::uint32_t WideToUtf8Whole(const WChar* begin, const WChar* end, char* out, char* outEnd);

} // namespace vor
} // namespace zu
