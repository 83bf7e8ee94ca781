// The quality of a value: a 64-bit word whose lower 32 bits are quality bits (conditions of the
// value or its source) and whose upper 32 bits are buffer-status bits of the network path, and
// beside it a 32-bit status word whose bit 31 marks the value bad.
// Good and bad are not complements: "stale" alone is neither.
#pragma once

#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace vor {

// No upper-word bit from 0x20 on, and no lower-word bit other than "forced", "low limited",
// "high limited", "constant" and "in alarm".
bool IsGoodQuality(std::uint64_t quality);

// Any upper-word bit from 0x20 on, or bit 31 of the status word; the quality bits do not count.
bool IsBadQuality(const std::uint64_t& quality, std::uint32_t status);

// The text of one quality bit, "good" for 0; empty for a combination of bits and for 0x80000000.
WideString QualityBitToText(std::uint32_t bit);

// "good" for 0; otherwise the text of the lower word when it is a single bit, followed directly
// (no separator) by the text of each buffer-status bit 0x1 to 0x10 set in the upper word.
WideString QualityToText(std::uint64_t quality);

} // namespace vor
} // namespace zu
