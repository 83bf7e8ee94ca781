#include "zu/vor/Quality.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using zu::vor::IsBadQuality;
using zu::vor::IsGoodQuality;
using zu::vor::QualityBitToText;
using zu::vor::QualityToText;
using zu::vor::WChar;
using zu::vor::WideString;

namespace {

std::u16string Text(const WideString& s) {
    return std::u16string(s.c_str(), s.size());
}

constexpr std::uint64_t Q(std::uint32_t upper, std::uint32_t lower) {
    return (std::uint64_t(upper) << 32) | lower;
}

TEST(Quality, GoodAndBad) {
    struct Case {
        std::uint64_t quality;
        std::uint32_t status;
        bool good;
        bool bad;
    } cases[] = {
        {Q(0, 0), 0, true, false},
        {Q(0x1F, 0x100), 0, true, false},      // forced, every buffer-status bit
        {Q(0x1F, 0x20000000), 0, true, false}, // in alarm
        {Q(0, 0x20000F00), 0, true, false},    // every bit a good quality may carry
        {Q(0, 0x1), 0, false, false},          // stale: neither good nor bad
        {Q(0x1F, 0xFFFFFFFF), 0, false, false},
        {Q(0, 0x80000000), 0, false, false},
        {Q(0, 0x40000000), 0, false, false},
        {Q(0, 0x80), 0, false, false},
        {Q(0, 0x1000), 0, false, false},
        {Q(0x20, 0), 0, false, true},
        {Q(0x80000000, 0), 0, false, true},
        {Q(0x21, 0x100), 0, false, true},
        {Q(0, 0), 0x80000000, true, true}, // the status word counts only for bad
        {Q(0x1F, 0x2), 0x7FFFFFFF, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.good, IsGoodQuality(c.quality)) << std::hex << c.quality;
        EXPECT_EQ(c.bad, IsBadQuality(c.quality, c.status))
            << std::hex << c.quality << " status " << c.status;
    }
}

TEST(Quality, TextOfEveryBit) {
    const char16_t* const texts[32] = {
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
    EXPECT_EQ(u"good", Text(QualityBitToText(0)));
    for (std::uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(texts[i], Text(QualityBitToText(1u << i))) << "bit " << i;
    }
    for (std::uint32_t combination : {0x3u, 0x41u, 0x80000001u, 0xFFFFFFFFu}) {
        EXPECT_EQ(u"", Text(QualityBitToText(combination))) << std::hex << combination;
    }
}

TEST(Quality, TextOfAWholeWord) {
    struct Case {
        std::uint64_t quality;
        const char16_t* expected;
    } cases[] = {
        {Q(0, 0), u"good"},
        {Q(0, 0x40), u"no known value"},
        {Q(0x3, 0x1), u"staleclient read buffer fullclient read buffer overflowed"},
        {Q(0, 0x3), u""},
        {Q(0x1F, 0), u"client read buffer fullclient read buffer overflowedserver write buffer full"
                     u"server write buffer overflowednetwork buffers full"},
        {Q(0x10, 0x3), u"network buffers full"},
        {Q(0xFFFFFFE0, 0), u""}, // bits without a text
        {Q(0x24, 0x80000000), u"server write buffer full"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Text(QualityToText(c.quality))) << std::hex << c.quality;
    }
}

} // namespace
