// Wide text as raw little-endian UTF-16 for the protocol runtime: two bytes per unit, low byte
// first, no count and no terminator.
#pragma once

#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

constexpr const char* k_SerializeUtf16SourceFile = "zu/vor/osdep/SerializeUtf16";
constexpr std::uint32_t k_DeserializeUtf16Line = 89;

// Writes the units of text at out and moves out behind them. BufferOverflow (no source position)
// when out lies behind outEnd or fewer than 2 × size bytes lie between them; nothing is written
// then.
void SerializeUtf16(const WideString& text, std::uint8_t*& out, const std::uint8_t* outEnd);

// Replaces text by the units of [begin, end), each read low byte first. An odd last byte is no
// whole unit and is not read. A reversed range, and one of more than 0xFFFFFFFE units, throws
// DeserializationError ("zu/vor/osdep/SerializeUtf16", line 89) and leaves text as it was.
void DeserializeUtf16(WideString& text, const std::uint8_t* begin, const std::uint8_t* end);

} // namespace osdep
} // namespace vor
} // namespace zu
