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

TEST(Quality, TextOfOneBit) {
    // A few bits across the word, its ends included; a word with more than one bit, or with the
    // one bit that has no text, has no text of its own.
    struct Case {
        std::uint32_t quality;
        const char16_t* expected;
    } cases[] = {
        {0, u"good"},
        {0x1u, u"stale"},
        {0x20u, u"nonexistant"},
        {0x100u, u"forced"},
        {0x40000u, u"DNS failure"},
        {0x1000000u, u"access denied"},
        {0x40000000u, u"subscription failure"},
        {0x80000000u, u""},
        {0x3u, u""},
        {0x41u, u""},
        {0x80000001u, u""},
        {0xFFFFFFFFu, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Text(QualityBitToText(c.quality))) << std::hex << c.quality;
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
