/*
 * Checks the steps that scan hexadecimal text made of UTF-16 units. The steps share a cursor, an
 * end and an ok flag, so a caller can chain them and look at the flag once, after the last one. A
 * step that fails clears the flag, and a step that finds it clear leaves cursor and output alone.
 * Failures differ in where they leave the cursor: a bad digit is stepped over, while a mismatch in
 * ExpectChar is not.
 */
#include "zu/vor/HexScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using zu::vor::ExpectChar;
using zu::vor::ReadHexDigit;
using zu::vor::ReadHexField;
using zu::vor::WChar;

namespace {

TEST(HexScan, DigitsOfEachUnit) {
    struct Case {
        WChar unit;
        // A bad unit gives 0 just as u'0' does, so the flag alone tells the two apart.
        std::uint32_t value;
        bool ok;
    } cases[] = {
        {u'0', 0, true},    {u'9', 9, true},  {u'a', 10, true}, {u'f', 15, true},   {u'A', 10, true},
        {u'F', 15, true},   {u'g', 0, false}, {u'G', 0, false}, {u'/', 0, false},   {u':', 0, false},
        {u'@', 0, false},   {u'`', 0, false}, {u' ', 0, false}, {0x0146, 0, false}, // low byte 'F'
        {0xFF10, 0, false},                                                         // full-width 0
    };
    for (const Case& c : cases) {
        // The second unit is a good digit, so a step that took two units would succeed and be seen
        // by its cursor at text + 2.
        const WChar text[] = {c.unit, u'1'};
        const WChar* cursor = text;
        bool ok = true;
        EXPECT_EQ(c.value, ReadHexDigit(cursor, text + 2, ok)) << std::hex << c.unit;
        EXPECT_EQ(c.ok, ok) << std::hex << c.unit;
        EXPECT_EQ(text + 1, cursor) << "advances even past a bad unit";
    }
}

TEST(HexScan, NothingHappensOnceTheFlagIsClear) {
    const WChar text[] = u"-1A";
    const WChar* cursor = text;
    bool ok = false;
    EXPECT_EQ(0u, ReadHexDigit(cursor, text + 3, ok));
    // With the flag set this would match the '-' and move on, so the unmoved cursor shows that the
    // flag is tested first.
    ExpectChar(cursor, text + 3, u'-', ok);
    std::uint8_t byte = 0x55;
    std::uint8_t* out = &byte;
    ReadHexField(cursor, text + 3, out, ok);
    EXPECT_EQ(text, cursor);
    EXPECT_EQ(&byte, out);
    EXPECT_EQ(0x55, byte);
    EXPECT_FALSE(ok);
}

TEST(HexScan, ExpectChar) {
    const WChar text[] = u"-x";
    const WChar* cursor = text;
    bool ok = true;
    ExpectChar(cursor, text + 2, u'-', ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text + 1, cursor);
    ExpectChar(cursor, text + 2, u'-', ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(text + 1, cursor);

    // On the terminating zero.
    const WChar* atZero = text + 2;
    // The mismatch above cleared the flag; left clear, it would turn the next call into a no-op.
    ok = true;
    ExpectChar(atZero, text + 3, u'-', ok);
    EXPECT_FALSE(ok);
}

TEST(HexScan, FieldsOfOneTwoAndFourBytes) {
    const std::u16string text = u"1a2B"
                                u"deadBEEF"
                                u"7f";
    const WChar* cursor = text.data();
    const WChar* end = text.data() + text.size();
    bool ok = true;
    std::uint16_t word[2] = {0, 0};
    std::uint16_t* wordOut = word;
    // The type behind the output pointer sets the width, two digits a byte with the highest first:
    // 4, 8 and 2 units here, which together use up the 14 units of the text.
    ReadHexField(cursor, end, wordOut, ok);
    EXPECT_EQ(0x1A2B, word[0]);
    EXPECT_EQ(word + 1, wordOut);
    std::uint32_t dword = 0;
    std::uint32_t* dwordOut = &dword;
    ReadHexField(cursor, end, dwordOut, ok);
    EXPECT_EQ(0xDEADBEEFu, dword);
    std::uint8_t byte[2] = {0, 0};
    std::uint8_t* byteOut = byte;
    ReadHexField(cursor, end, byteOut, ok);
    EXPECT_EQ(0x7F, byte[0]);
    EXPECT_EQ(byte + 1, byteOut);
    EXPECT_TRUE(ok);
    EXPECT_EQ(end, cursor);
}

TEST(HexScan, ABadDigitStoresNothing) {
    const std::u16string text = u"1a2x";
    const WChar* cursor = text.data();
    bool ok = true;
    std::uint16_t word = 0x5555;
    std::uint16_t* out = &word;
    // Three good digits come before the bad one, so the value may be stored only after the whole
    // field has been read.
    ReadHexField(cursor, text.data() + 4, out, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(0x5555, word);
    EXPECT_EQ(&word, out);
}

TEST(HexScan, TheGivenEndStopsEveryStep) {
    // The units behind end would read well; the steps must not look at them.
    const std::u16string text = u"12-34";
    const WChar* end = text.data() + 1;
    {
        const WChar* cursor = text.data();
        bool ok = true;
        std::uint8_t byte = 0x55;
        std::uint8_t* out = &byte;
        ReadHexField(cursor, end, out, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(0x55, byte);
        EXPECT_EQ(end, cursor) << "no step past the end";
    }
    {
        const WChar* cursor = end;
        bool ok = true;
        EXPECT_EQ(0u, ReadHexDigit(cursor, end, ok));
        EXPECT_FALSE(ok);
        EXPECT_EQ(end, cursor);
    }
    {
        // The unit at the cursor is the expected '-', so only the end can make this fail.
        const WChar* cursor = text.data() + 2;
        bool ok = true;
        ExpectChar(cursor, text.data() + 2, u'-', ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(text.data() + 2, cursor);
    }
}

} // namespace
