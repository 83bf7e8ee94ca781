/*
 * Classifies a 64-bit quality and puts it into words. The word is split into halves: the lower one
 * is checked against a mask or looked up as a single bit, the upper one is compared with a limit
 * or walked bit by bit through its own table. Nothing is kept between calls.
 */
#include "zu/vor/Quality.h"

namespace zu {
namespace vor {

namespace {

// The lower-word bits a good quality may carry: forced, low and high limited, constant, in alarm.
constexpr std::uint32_t k_NotGoodMask = 0xDFFFF0FFu;
// Upper-word bits from here on are no buffer status and make the quality bad.
constexpr std::uint32_t k_FirstBadUpperBit = 0x20u;
constexpr std::uint32_t k_StatusBad = 0x80000000u;

// Indexed by the bit's number; bit 31 has no text.
const WChar* const k_QualityTexts[32] = {
    u"stale",
    u"sensor failure",
    u"device error",
    u"server failure",
    u"communication failure",
    u"nonexistant",
    u"no known value",
    u"inactive",
    u"forced",
    u"low limited",
    u"high limited",
    u"constant",
    u"sensor inaccurate",
    u"engineering unit limits exceeded",
    u"subnormal",
    u"math exception",
    u"communications link failure",
    u"connecting",
    u"DNS failure",
    u"host unreachable",
    u"service lookup failure",
    u"disconnected",
    u"process failure",
    u"resolve URL failure",
    u"access denied",
    u"invalid URL",
    u"app defined #1",
    u"app defined #2",
    u"app defined #3",
    u"in alarm",
    u"subscription failure",
    u"",
};

// The position is the bit number in the upper word, so reordering the entries would change the
// texts of existing qualities.
const WChar* const k_BufferTexts[] = {
    u"client read buffer full",        u"client read buffer overflowed", u"server write buffer full",
    u"server write buffer overflowed", u"network buffers full",
};

std::uint32_t Lower(std::uint64_t quality) {
    return static_cast<std::uint32_t>(quality & 0xFFFFFFFFu);
}
std::uint32_t Upper(std::uint64_t quality) {
    return static_cast<std::uint32_t>(quality >> 32);
}

} // namespace

// With a lower word of 0x100 the mask leaves 0, so forced alone is good; 0x101 leaves 1 and is
// not.
bool IsGoodQuality(std::uint64_t quality) {
    return Upper(quality) < k_FirstBadUpperBit && (Lower(quality) & k_NotGoodMask) == 0;
}

bool IsBadQuality(const std::uint64_t& quality, std::uint32_t status) {
    return Upper(quality) >= k_FirstBadUpperBit || (status & k_StatusBad) != 0;
}

WideString QualityBitToText(std::uint32_t bit) {
    if (bit == 0) {
        return WideString(u"good");
    }
    // Clearing the lowest set bit leaves something when several are set: 0x300 & 0x2FF is 0x200.
    if ((bit & (bit - 1)) != 0) {
        return WideString();
    }
    std::uint32_t index = 0;
    // Ends because exactly one bit is set: 0x400 stops at index 10, "high limited".
    while ((bit >> index) != 1) {
        ++index;
    }
    return WideString(k_QualityTexts[index]);
}

WideString QualityToText(std::uint64_t quality) {
    if (quality == 0) {
        return WideString(u"good");
    }
    WideString text;
    const std::uint32_t lower = Lower(quality);
    // Without this test a zero lower word would put "good" in front of a buffer text.
    if (lower != 0) {
        text.append(QualityBitToText(lower));
    }
    const std::uint32_t upper = Upper(quality);
    for (std::uint32_t i = 0; i < sizeof k_BufferTexts / sizeof k_BufferTexts[0]; ++i) {
        if ((upper & (1u << i)) != 0) {
            text += k_BufferTexts[i];
        }
    }
    return text;
}

} // namespace vor
} // namespace zu
