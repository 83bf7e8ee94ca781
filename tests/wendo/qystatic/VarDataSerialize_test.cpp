/*
 * Pins the byte layout of VarData in its compact and full forms, and checks that bad input and
 * short buffers are refused. An element is a little-endian type word followed by its payload; the
 * length form puts a 32-bit byte count in front of it. Element, LengthForm and Read wrap the
 * writers and the reader and check that the cursor stops at the end of the bytes, so the tests can
 * compare plain hex text. The refusal tests hand cut or crafted bytes to ExpectRefused, which
 * checks that a failed read changes nothing.
 */
#include "wendo/qystatic/VarData.h"

#include "support/HexBytes.h"
#include "support/NoLiveValues.h"
#include "support/TextOf.h"
#include "zu/vor/AutoBuffer.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/FlexData.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using testsupport::Bytes;
using testsupport::FromHex;
using testsupport::Hex;
using testsupport::Text;
using zu::vor::exception::BufferOverflow;
using zu::vor::exception::DeserializationError;

namespace {

class VarDataSerializeTest : public testsupport::NoLiveValues {};

// Writes v without the length word. getSerializedSize counts that word, so 4 comes off: the double
// 1.0 has 16 bytes in length form and 12 here. The buffer has exactly that room, so a size that
// disagrees with the writer shows as an exception or as a cursor short of the end.
Bytes Element(const VarData& v, bool compact) {
    const std::uint32_t size = v.getSerializedSize(compact) - 4;
    Bytes bytes(size, 0xEE);
    std::uint8_t* pos = bytes.data();
    v.writeElement(pos, bytes.data() + bytes.size(), size, compact);
    EXPECT_EQ(bytes.data() + bytes.size(), pos);
    // The payload size leaves out the type word too: 8 + 4 = 12 for a double.
    EXPECT_EQ(size, v.getPayloadSize(compact) + 4);
    return bytes;
}

// The size given to serialize includes the length word, unlike the size that Element gives to
// writeElement.
Bytes LengthForm(const VarData& v, bool compact) {
    const std::uint32_t size = v.getSerializedSize(compact);
    Bytes bytes(size, 0xEE);
    std::uint8_t* pos = bytes.data();
    v.serialize(pos, bytes.data() + bytes.size(), size, compact);
    EXPECT_EQ(bytes.data() + bytes.size(), pos);
    return bytes;
}

// The input must be used up completely, so bytes with a tail fail here;
// DeserializeReportsTheBytesUsed covers those.
VarData Read(const Bytes& bytes, bool compact) {
    const std::uint8_t* pos = bytes.data();
    VarData v;
    VarData::readElement(v, pos, bytes.data() + bytes.size(), compact);
    EXPECT_EQ(bytes.data() + bytes.size(), pos);
    return v;
}

// Refused with DeserializationError, the cursor and the target untouched.
void ExpectRefused(const Bytes& bytes, bool compact, std::size_t length) {
    // The end comes from length and not from bytes.size(), so a caller can offer a prefix without
    // copying it.
    const std::uint8_t* pos = bytes.data();
    VarData target("keep");
    EXPECT_THROW(VarData::readElement(target, pos, bytes.data() + length, compact), DeserializationError);
    EXPECT_EQ(bytes.data(), pos);
    EXPECT_EQ("keep", Text(target.getAnsiString()));
}

// Builds a dictionary that holds a sequence, which in turn holds a cell around another dictionary,
// with keys of several codes. Both forms must carry all of it, so a new kind of value is worth
// adding here.
VarData Nested() {
    VarData inner = VarData::makeDictionary();
    inner.set(VarData(u"w"), VarData().setUInt64(0x0102030405060708ull));
    inner.set(VarData(2.0), VarData(zu::vor::RelTime(-1.5)));
    VarData sequence;
    sequence.setElement(0, VarData(3, 4, inner));
    sequence.setElement(1, VarData(static_cast<const void*>("\0\1\2"), 3));
    // Index 2 is left out on purpose: the gap becomes a null, whose length differs between the
    // compact and the full form.
    sequence.setElement(3, VarData(zu::vor::AbsTime(5)));
    sequence.setElement(4, VarData(zu::vor::FlexData(std::int64_t(-2))));
    VarData outer = VarData::makeDictionary();
    outer.set(VarData("seq"), sequence);
    outer.set(VarData(true), VarData(""));
    outer.set(VarData(0xABu), VarData::makeDictionary());
    return outer;
}

// The two forms differ here just where a null is written: 4 bytes in compact form, 12 in full
// form, also when the null sits inside a cell. A changed golden string means that bytes written
// earlier may no longer be read the same way.
TEST_F(VarDataSerializeTest, GoldenBytesOfEachKind) {
    // Code 5, and code 0x1012 without an object, are written as null, so reading them back does
    // not restore the code.
    VarData changed5("x");
    changed5.changeType(5);
    VarData jnWithoutObject;
    jnWithoutObject.changeType(0x1012);
    VarData emptySequence;
    emptySequence.changeType(0x3007);
    struct Case {
        const char* name;
        VarData value;
        const char* compact;
        const char* full;
    };
    // Some layouts to read the table by: the bit array 0xAB is the double 171.0 under type word
    // 0x00080003. Times are 128 bits with the fraction in the low half, so 5.5 s is
    // 0x8000000000000000 followed by 5. The FlexData total counts itself: 4 + 2 for the descriptor
    // + 8 for the value = 14, or 0E.
    const std::vector<Case> cases = {
        {"bool true", VarData(true), "02 00 00 00 01", "02 00 00 00 01"},
        {"null", VarData(), "01 00 00 00", "01 00 00 00 00 00 00 00 00 00 00 00"},
        {"narrow ab", VarData("ab"), "05 10 00 00 02 00 00 00 61 62", "05 10 00 00 02 00 00 00 61 62"},
        {"wide ab", VarData(u"ab"), "06 10 00 00 02 00 00 00 61 00 62 00",
         "06 10 00 00 02 00 00 00 61 00 62 00"},
        {"empty text", VarData(""), "05 10 00 00 00 00 00 00", "05 10 00 00 00 00 00 00"},
        {"double 1", VarData(1.0), "03 00 00 00 00 00 00 00 00 00 F0 3F",
         "03 00 00 00 00 00 00 00 00 00 F0 3F"},
        {"bit array", VarData(0xABu), "03 00 08 00 00 00 00 00 00 60 65 40",
         "03 00 08 00 00 00 00 00 00 60 65 40"},
        {"64-bit word", VarData().setUInt64(0x0102030405060708ull), "11 00 00 00 08 07 06 05 04 03 02 01",
         "11 00 00 00 08 07 06 05 04 03 02 01"},
        {"raw", VarData(static_cast<const void*>("\x01\xFF"), 2), "09 10 00 00 02 00 00 00 01 FF",
         "09 10 00 00 02 00 00 00 01 FF"},
        {"cell", VarData(1, 2, VarData(true)), "0A 10 00 00 01 00 02 00 02 00 00 00 01",
         "0A 10 00 00 01 00 02 00 02 00 00 00 01"},
        {"empty cell", VarData(0, 0, VarData()), "0A 10 00 00 00 00 00 00 01 00 00 00",
         "0A 10 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00"},
        {"empty dictionary", VarData::makeDictionary(), "0C 10 00 00 00 00 00 00", "0C 10 00 00 00 00 00 00"},
        {"empty sequence", emptySequence, "07 30 00 00 00 00 00 00", "07 30 00 00 00 00 00 00"},
        {"absolute time 5.5 s", VarData(zu::vor::AbsTime(5.5)),
         "0F 10 00 00 00 00 00 00 00 00 00 80 05 00 00 00 00 00 00 00",
         "0F 10 00 00 00 00 00 00 00 00 00 80 05 00 00 00 00 00 00 00"},
        {"relative time -1 s", VarData(zu::vor::RelTime(-1)),
         "10 10 00 00 00 00 00 00 00 00 00 00 FF FF FF FF FF FF FF FF",
         "10 10 00 00 00 00 00 00 00 00 00 00 FF FF FF FF FF FF FF FF"},
        {"FlexData 1000", VarData(zu::vor::FlexData(std::uint64_t(1000))),
         "13 10 00 00 0E 00 00 00 01 04 E8 03 00 00 00 00 00 00",
         "13 10 00 00 0E 00 00 00 01 04 E8 03 00 00 00 00 00 00"},
        {"empty FlexData", VarData(zu::vor::FlexData()), "13 10 00 00 00 00 00 00",
         "13 10 00 00 00 00 00 00"},
        {"code 5 as null", changed5, "01 00 00 00", "01 00 00 00 00 00 00 00 00 00 00 00"},
        {"JN code without object as null", jnWithoutObject, "01 00 00 00",
         "01 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.compact, Hex(Element(c.value, true)));
        EXPECT_EQ(c.full, Hex(Element(c.value, false)));
    }

    // Children follow the count as bare elements with no length words between them, so a reader
    // finds the second one only by reading the first.
    VarData seq;
    seq.setElement(0, VarData(true));
    seq.setElement(1, VarData());
    EXPECT_EQ("07 30 00 00 02 00 00 00 02 00 00 00 01 01 00 00 00", Hex(Element(seq, true)));
    // Each entry is the key element followed directly by the value element.
    VarData dictionary = VarData::makeDictionary();
    dictionary.set(VarData("k"), VarData(false));
    EXPECT_EQ("0C 10 00 00 01 00 00 00 05 10 00 00 01 00 00 00 6B 02 00 00 00 00",
              Hex(Element(dictionary, true)));
}

// Code 13 takes four payload bytes in compact form and eight in full form. Crossing the forms
// shows that the width read does not matter later: -1 read from four bytes is written as eight FF
// bytes, and the eight-byte input leaves the stored word 0xFFFFFFFF.
TEST_F(VarDataSerializeTest, Code13IsFourOrEightBytesAndReadsBackTheSame) {
    const Bytes compact = FromHex("0D 00 00 00 FF FF FF FF");
    const Bytes full = FromHex("0D 00 00 00 FF FF FF FF FF FF FF FF");
    const VarData a = Read(compact, true);
    const VarData b = Read(full, false);
    EXPECT_EQ(-1, a.getInt32Value());
    EXPECT_EQ(0xFFFFFFFFu, b.getStoredWord());
    EXPECT_EQ(Hex(compact), Hex(Element(b, true)));
    EXPECT_EQ(Hex(full), Hex(Element(a, false)));
}

// The length word does not count itself: for 1.0 it holds 0C, that is 4 for the type word and 8
// for the double, while the whole form takes 16 bytes. The wide text "ab" also comes to 16:
// length, type word and count at 4 each, plus two units of 2 bytes.
TEST_F(VarDataSerializeTest, LengthFormAndSizes) {
    const VarData one(1.0);
    EXPECT_EQ(16u, one.getSerializedSize(true));
    EXPECT_EQ(8u, one.getPayloadSize(true));
    EXPECT_EQ("0C 00 00 00 03 00 00 00 00 00 00 00 00 00 F0 3F", Hex(LengthForm(one, true)));
    EXPECT_EQ("04 00 00 00 01 00 00 00", Hex(LengthForm(VarData(), true)));
    EXPECT_EQ(16u, VarData(u"ab").getSerializedSize(false));
}

// The eight bytes after a full null or a code 8 survive a read and a write, as does the upper half
// of the type word, here 0x0005. A bool is normalised instead: the byte 07 is written back as 01.
TEST_F(VarDataSerializeTest, BytesReadForCodesWithoutValueAreKept) {
    const Bytes null = FromHex("01 00 00 00 11 22 33 44 55 66 77 88");
    const Bytes eight = FromHex("08 00 05 00 01 02 03 04 05 06 07 08");
    const Bytes bool7 = FromHex("02 00 00 00 07");
    EXPECT_EQ(Hex(null), Hex(Element(Read(null, false), false)));
    EXPECT_EQ(Hex(eight), Hex(Element(Read(eight, false), false)));
    EXPECT_EQ(0x00050008u, Read(eight, false).getTypeWord());
    EXPECT_EQ("02 00 00 00 01", Hex(Element(Read(bool7, true), true)));
}

// Comparing the values is not enough, since compare ignores the upper half of the type word and
// takes the bit array 0xAB and the double 171.0 as equal. Writing the result again and comparing
// the bytes catches such a loss.
TEST_F(VarDataSerializeTest, NestedValuesRoundTripInBothForms) {
    const VarData value = Nested();
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact);
        const Bytes bytes = Element(value, compact);
        const VarData back = Read(bytes, compact);
        EXPECT_EQ(0, back.compare(value));
        EXPECT_EQ(0, valuelibTest::order(back, value));
        EXPECT_EQ(Hex(bytes), Hex(Element(back, compact)));
        EXPECT_EQ(Text(value.toUnicodeString()), Text(back.toUnicodeString()));
    }
}

TEST_F(VarDataSerializeTest, EveryProperPrefixIsRefusedWithCursorAndTargetUnchanged) {
    const VarData value = Nested();
    VarData jn;
    // The value of code 0x1012 is read from bytes because that gives it a payload; changeType
    // alone leaves it without an object.
    jn = Read(FromHex("12 10 00 00 02 00 00 00 AA BB"), true);
    for (const VarData& v : {value, jn}) {
        for (const bool compact : {true, false}) {
            const Bytes bytes = Element(v, compact);
            // Starts at 0, where even the type word is missing, and stops one byte short of the
            // full element, which would be accepted.
            for (std::size_t length = 0; length < bytes.size(); ++length) {
                SCOPED_TRACE(length);
                ExpectRefused(bytes, compact, length);
            }
        }
    }
}

TEST_F(VarDataSerializeTest, CraftedInputIsRefused) {
    struct Case {
        const char* name;
        const char* hex;
    };
    // The large counts aim at size arithmetic. A wide count of 0x80000001 doubled is 0x100000002,
    // which wraps to 2 in 32 bits and would seem to fit the four bytes present. The skips multiply
    // three words: 0x10000 * 0x10000 * 1 wraps to 0 in 32 bits. A check on a wrapped product would
    // let both through.
    const Case cases[] = {
        {"end inside a count", "05 10 00 00 02 00"},
        {"narrow count beyond the input", "05 10 00 00 05 00 00 00 61 62"},
        {"wide count 0x80000001", "06 10 00 00 01 00 00 80 61 00 62 00"},
        {"raw count 0xFFFFFFFF", "09 10 00 00 FF FF FF FF 00"},
        {"dictionary count 0xFFFFFFFF", "0C 10 00 00 FF FF FF FF 01 00 00 00 01 00 00 00"},
        {"sequence count 0xFFFFFFFF", "07 30 00 00 FF FF FF FF 01 00 00 00"},
        {"type word 5", "05 00 00 00"},
        {"code 20", "14 00 00 00"},
        {"code 0x2000 without value object", "00 20 00 00"},
        {"unknown value object code", "01 10 00 00 00 00 00 00"},
        {"skip of 2^32 bytes", "0E 10 00 00 00 00 01 00 00 00 01 00 01 00 00 00 00 00"},
        {"skip of 2^48 bytes", "0E 10 00 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00"},
        {"skip beyond the input", "0E 10 00 00 01 00 00 00 01 00 00 00 03 00 00 00 00 00"},
        {"JN count beyond the input", "12 10 00 00 03 00 00 00 AA BB"},
        {"FlexData total below its head", "13 10 00 00 05 00 00 00 01 04"},
        {"FlexData total beyond the input", "13 10 00 00 0E 00 00 00 01 04 E8 03 00 00 00 00 00"},
        {"FlexData value size wrong", "13 10 00 00 0C 00 00 00 01 04 E8 03 00 00 00 00"},
        {"FlexData array descriptor", "13 10 00 00 0E 00 00 00 00 08 01 00 00 00 00 00 00 00"},
        {"FlexData modifier word", "13 10 00 00 0E 00 00 00 00 80 01 04 00 00 00 00 00 00"},
        {"FlexData 16-bit scalar", "13 10 00 00 08 00 00 00 00 02 05 00"},
        {"truncated cell", "0A 10 00 00 01 00 02 00 05 10 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = FromHex(c.hex);
        ExpectRefused(bytes, true, bytes.size());
    }
    // A skip whose product is there is read as null.
    const Bytes skip = FromHex("0E 10 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01 02 03 04 05 06");
    // The product is 1 * 2 * 3 = 6, exactly the bytes that follow; Read also checks that they were
    // passed over.
    EXPECT_EQ(1u, Read(skip, true).getTypeWord());
}

// Each level adds a type word and a count of 1, and one compact null ends the chain, giving 8 *
// levels + 4 bytes. The null has no full-form payload, so the result must be read as compact.
Bytes NestedSequences(std::uint32_t levels) {
    Bytes bytes;
    for (std::uint32_t i = 0; i < levels; ++i) {
        const Bytes head = FromHex("07 30 00 00 01 00 00 00");
        bytes.insert(bytes.end(), head.begin(), head.end());
    }
    const Bytes null = FromHex("01 00 00 00");
    bytes.insert(bytes.end(), null.begin(), null.end());
    return bytes;
}

// Both inputs are complete, so the depth is what separates them. The limit comes from
// k_MaxNesting; if that constant changes, the test still follows it, but the number in its name
// does not.
TEST_F(VarDataSerializeTest, NestingIsLimitedTo32Containers) {
    const Bytes accepted = NestedSequences(VarData::k_MaxNesting);
    VarData v = Read(accepted, true);
    EXPECT_EQ(0x3007u, v.getTypeWord());
    const Bytes refused = NestedSequences(VarData::k_MaxNesting + 1);
    ExpectRefused(refused, true, refused.size());
}

TEST_F(VarDataSerializeTest, DeserializeReportsTheBytesUsed) {
    const Bytes bytes = FromHex("05 10 00 00 02 00 00 00 61 62 99 99");
    // A preset of 7 is neither expected result, so it shows whether the call stored a count.
    std::uint32_t used = 7;
    const VarData v =
        VarData::deserialize(bytes.data(), static_cast<std::uint32_t>(bytes.size()), used, true);
    EXPECT_EQ(10u, used);
    EXPECT_EQ("ab", Text(v.getAnsiString()));

    VarData result("keep");
    used = 7;
    // Nine bytes cut off the last character. The count is reset to 0 on failure, while the result
    // keeps its old text.
    EXPECT_THROW(VarData::deserialize(result, bytes.data(), 9, used, true), DeserializationErrorException);
    EXPECT_EQ(0u, used);
    EXPECT_EQ("keep", Text(result.getAnsiString()));
    VarData::deserialize(result, bytes.data(), 10, used, true);
    EXPECT_EQ(10u, used);
    EXPECT_EQ("ab", Text(result.getAnsiString()));
}

// The value takes 15 bytes in length form: 4 for the length, 4 for the type word, 4 for the count
// and 3 characters.
TEST_F(VarDataSerializeTest, WritersRefuseTooLittleRoomBeforeWritingAnything) {
    const VarData value("abc");
    const std::uint32_t size = value.getSerializedSize(true);
    Bytes bytes(size, 0xEE);
    struct Case {
        const char* name;
        std::function<void(std::uint8_t*&)> write;
    };
    // Both limits are tried, the end pointer and the size argument. In the last case the end lies
    // before the cursor, so the room is negative; taken as an unsigned number it would look huge
    // and pass.
    const std::vector<Case> cases = {
        {"length form one byte short",
         [&](std::uint8_t*& pos) { value.serialize(pos, pos + size - 1, size, true); }},
        {"length form of size 7", [&](std::uint8_t*& pos) { value.serialize(pos, pos + size, 7, true); }},
        {"length form of size 0", [&](std::uint8_t*& pos) { value.serialize(pos, pos + size, 0, true); }},
        {"length form of a size below the value's",
         [&](std::uint8_t*& pos) { value.serialize(pos, pos + size, size - 1, true); }},
        {"element one byte short",
         [&](std::uint8_t*& pos) { value.writeElement(pos, pos + size - 5, size - 4, true); }},
        {"element with the cursor past the end",
         [&](std::uint8_t*& pos) { value.writeElement(pos, pos - 1, 0, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t* pos = bytes.data() + 1;
        std::uint8_t* const start = pos;
        EXPECT_THROW(c.write(pos), BufferOverflow);
        EXPECT_EQ(start, pos);
    }
    // Only the size-below case may have begun; every refusal at the room check wrote nothing.
    bytes.assign(size, 0xEE);
    std::uint8_t* pos = bytes.data();
    EXPECT_THROW(value.serialize(pos, pos + size - 1, size, true), BufferOverflow);
    EXPECT_EQ(Hex(Bytes(size, 0xEE)), Hex(bytes));
}

// appendTo adds bare elements one after the other: 5 bytes for the bool and 10 for the text make
// 15.
TEST_F(VarDataSerializeTest, AppendToGrowsByTheElementExactly) {
    zu::vor::AutoBuffer buffer;
    VarData(true).appendTo(buffer, true);
    VarData("ab").appendTo(buffer, false);
    ASSERT_EQ(15u, buffer.size());
    EXPECT_EQ("02 00 00 00 01 05 10 00 00 02 00 00 00 61 62", Hex(buffer.data(), buffer.size()));
}

} // namespace
