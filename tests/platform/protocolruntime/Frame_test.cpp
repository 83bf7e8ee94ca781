/*
 * Checks the wire format of frames in both directions: Encode turns a Frame into bytes, and a
 * Reader is fed bytes and hands back whole frames. A frame is a four-byte little-endian body
 * length followed by the body, which opens with a type byte and a four-byte id. The reader answers
 * Ready, NeedMore or Refused, and the tests cover exact bytes, round trips, malformed input, split
 * arrival and the size limit.
 */
#include "WendoFrame.h"

#include "support/NoLiveValues.h"

#include <gtest/gtest.h>

using wendo::frame::Frame;
using wendo::frame::Reader;

namespace {

class FrameTest : public testsupport::NoLiveValues {};

// Turns pairs of hex digits into bytes and skips single blanks between them. The loop needs two
// characters ahead, so an odd last digit is dropped.
std::vector<std::uint8_t> Bytes(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Writes upper-case pairs with one blank between them, the same form as the expected strings, so a
// mismatch can be read byte by byte.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Reader::Result ReadAll(const std::vector<std::uint8_t>& bytes, Frame& frame) {
    Reader reader;
    reader.feed(bytes.data(), bytes.size());
    return reader.next(frame);
}

TEST_F(FrameTest, GoldenBytesAreLittleEndianOnEveryBuild) {
    Frame subscribe;
    subscribe.type = wendo::frame::Subscribe;
    subscribe.id = 0x01020304u;
    subscribe.mode = 2;
    subscribe.flags = 0x20;
    subscribe.text = u"\\\\a";
    // The length 0x12 is 18: type 1, id 4, mode 1, flags 2, text count 4 and three UTF-16 units of
    // 2 bytes each. The id 0x01020304 comes out as 04 03 02 01, which would show a big-endian
    // build writing its native order.
    EXPECT_EQ("12 00 00 00 01 04 03 02 01 02 20 00 03 00 00 00 5C 00 5C 00 61 00",
              Hex(wendo::frame::Encode(subscribe)));

    Frame data;
    data.type = wendo::frame::Data;
    data.id = 7;
    data.mask = 2;
    data.quality = 0x1000000u;
    data.statusWord = 5;
    // The length 0x25 is 37: type 1, id 4, mask 4, quality 8, status word 4 and 16 zero bytes for
    // what was left unset.
    EXPECT_EQ("25 00 00 00 07 07 00 00 00 02 00 00 00 00 00 00 01 00 00 00 00 05 00 00 00 "
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
              Hex(wendo::frame::Encode(data)));
}

TEST_F(FrameTest, EveryKindReadsBackEqual) {
    std::vector<Frame> frames(9);
    frames[0].type = wendo::frame::Subscribe;
    frames[0].text = u"\\\\m\\P\\T";
    frames[0].flags = 8;
    frames[1].type = wendo::frame::Unsubscribe;
    frames[1].id = 3;
    frames[2].type = wendo::frame::Write;
    frames[2].value = VarData(u"text");
    frames[3].type = wendo::frame::SetState;
    frames[3].mask = 1;
    frames[3].flags = 8;
    frames[4].type = wendo::frame::Browse;
    frames[4].text = u"\\\\m";
    frames[5].type = wendo::frame::Answer;
    frames[5].status = wendo::k_Fail;
    frames[6].type = wendo::frame::Data;
    frames[6].mask = 15;
    frames[6].value = VarData(2.5);
    frames[6].time[1] = 77;
    frames[7].type = wendo::frame::Attributes;
    frames[7].mask = 0x1E04;
    frames[7].firstLimit = 0xFFFFFFFFu;
    frames[7].fourthFlag = 1;
    frames[8].type = wendo::frame::BrowseResult;
    // The second entry has an empty name and zero fields, so an entry without text must survive as
    // well.
    frames[8].entries = {{u"A", 4, 3, 0x33}, {u"", 0, 0, 0}};

    Reader reader;
    for (const Frame& f : frames) {
        const std::vector<std::uint8_t> bytes = wendo::frame::Encode(f);
        // All frames go in before the first is read, so the reader has to split them by their
        // lengths and return them in order.
        reader.feed(bytes.data(), bytes.size());
    }
    for (const Frame& f : frames) {
        Frame back;
        ASSERT_EQ(Reader::Ready, reader.next(back)) << int(f.type);
        EXPECT_EQ(f.type, back.type);
        EXPECT_EQ(f.id, back.id);
        EXPECT_EQ(f.text, back.text);
        EXPECT_EQ(f.mask, back.mask);
        EXPECT_EQ(f.flags, back.flags);
        EXPECT_EQ(f.status, back.status);
        EXPECT_EQ(0, f.value.compare(back.value));
        EXPECT_EQ(f.time[1], back.time[1]);
        EXPECT_EQ(f.firstLimit, back.firstLimit);
        EXPECT_EQ(f.fourthFlag, back.fourthFlag);
        EXPECT_EQ(f.entries, back.entries);
    }
    Frame none;
    EXPECT_EQ(Reader::NeedMore, reader.next(none));
}

TEST_F(FrameTest, BadFramesAreRefusedForGood) {
    struct Case {
        const char* what;
        std::string hex;
        Reader::Result result;
    };
    // The first two rows are refused on the length alone, before the body has arrived: 01 00 01 00
    // is 65537, one above the limit. The cut frame has a permitted length of 9 with only three
    // body bytes present, so it merely waits. In the text count row, 0x7FFFFFFF units are claimed
    // where two bytes remain.
    const Case cases[] = {
        {"a body of 64 KiB + 1", "01 00 01 00 02", Reader::Refused},
        {"a length of 0xFFFFFFFF", "FF FF FF FF", Reader::Refused},
        {"a cut frame waits", "09 00 00 00 02 01 00", Reader::NeedMore},
        {"an empty body", "00 00 00 00", Reader::Refused},
        {"an unknown kind", "05 00 00 00 63 00 00 00 00", Reader::Refused},
        {"bytes after the fields", "06 00 00 00 02 01 00 00 00 FF", Reader::Refused},
        {"a field cut inside the body", "07 00 00 00 04 01 00 00 00 01 00", Reader::Refused},
        {"a text count past the body", "0B 00 00 00 05 01 00 00 00 FF FF FF 7F 41 00", Reader::Refused},
        {"a bad value", "07 00 00 00 03 01 00 00 00 77 77", Reader::Refused},
        {"an entry count past the body", "0D 00 00 00 09 01 00 00 00 00 00 00 00 FF FF FF FF",
         Reader::Refused},
        {"an unknown mode", "0C 00 00 00 01 01 00 00 00 03 00 00 00 00 00 00", Reader::Refused},
    };
    for (const Case& c : cases) {
        Frame frame;
        Reader reader;
        const std::vector<std::uint8_t> bytes = Bytes(c.hex);
        reader.feed(bytes.data(), bytes.size());
        EXPECT_EQ(c.result, reader.next(frame)) << c.what;
        // After a bad frame the start of the next one can't be trusted, so even a well-formed
        // frame fed later must not be read.
        if (c.result == Reader::Refused) {
            Frame good;
            good.type = wendo::frame::Unsubscribe;
            const std::vector<std::uint8_t> more = wendo::frame::Encode(good);
            reader.feed(more.data(), more.size());
            EXPECT_EQ(Reader::Refused, reader.next(frame)) << c.what << ": a refused reader stays refused";
        }
    }
}

TEST_F(FrameTest, AFrameArrivingByteByByteIsReadOnce) {
    Frame f;
    f.type = wendo::frame::Write;
    f.id = 9;
    f.value = VarData(true);
    const std::vector<std::uint8_t> bytes = wendo::frame::Encode(f);
    Reader reader;
    Frame back;
    // Stops one byte short of the end; only the last byte, fed after the loop, may complete the
    // frame.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        reader.feed(&bytes[i], 1);
        ASSERT_EQ(Reader::NeedMore, reader.next(back)) << i;
    }
    reader.feed(&bytes.back(), 1);
    ASSERT_EQ(Reader::Ready, reader.next(back));
    EXPECT_EQ(9u, back.id);
    // The finished frame has been taken out of the buffer and must not come back a second time.
    EXPECT_EQ(Reader::NeedMore, reader.next(back));
}

TEST_F(FrameTest, TheLargestBodyPassesAndOneMoreIsNotWritten) {
    Frame f;
    f.type = wendo::frame::Browse;
    // type, id and count take 9 bytes; the units fill the rest of 64 KiB.
    f.text.assign((wendo::frame::k_MaxBody - 9) / 2, u'x');
    std::vector<std::uint8_t> bytes = wendo::frame::Encode(f);
    ASSERT_EQ(4 + wendo::frame::k_MaxBody - 1, bytes.size()); // one odd byte short
    Frame back;
    EXPECT_EQ(Reader::Ready, ReadAll(bytes, back));
    f.text.append(u"xx");
    // Two more units make the body 65539 bytes, and Encode reports that by returning no bytes at
    // all.
    EXPECT_TRUE(wendo::frame::Encode(f).empty());
}

} // namespace
