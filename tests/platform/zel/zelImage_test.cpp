// The store image: its bytes for a known state, every kind read back as written, and the
// checks that refuse a damaged or foreign image without touching what the reader was given.
#include "zelImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using zeltest::Kind;
using zeltest::Value;

namespace {

// Fields other than the kind keep their defaults, which is how the reference without a target and
// the empty reference list are made below.
Value make(Kind kind) {
    Value v;
    v.kind = kind;
    return v;
}

// One object with a property of every kind, texts holding an unpaired surrogate, a 0 unit and
// the empty text.
zelimage::Image everyKind() {
    // The properties are added in no particular order, while the expected text lists them by
    // ascending id. The class id, added first, is written as E0C10003 after the B8C00009 text.
    zelimage::Object o;
    o.id = zeltest::guid(0x0A0B0C0D);
    Value cls = make(Kind::Guid);
    cls.guid = zeltest::guid(0xC1A55000);
    o.props[ZEL_PROP_CLASSID] = cls;
    Value i = make(Kind::I32);
    i.i32 = -2;
    o.props[0x5AC0000F] = i;
    o.props[0x58C0000D] = zeltest::u32(0xDEADBEEF);
    Value d = make(Kind::F64);
    d.f64 = -0.5;
    o.props[0x68C00017] = d;
    // Built from pieces because a 0 unit inside a literal would end the string there. The four
    // units are 0041, D800, 0000 and 007A, and the lone surrogate must be stored as it is.
    o.props[0xB8C00009] = zeltest::text(std::u16string(u"A\xD800") + char16_t(0) + u"z");
    o.props[0xB8C00006] = zeltest::text(u"");
    Value a = make(Kind::Texts);
    a.texts = {u"", u"\xDC00x"};
    o.props[0xE2C08007] = a;
    Value b = make(Kind::Blob);
    b.bytes = {0x00, 0xFF, 0x10};
    o.props[0xE2C0000A] = b;
    Value r = make(Kind::Ref);
    r.hasRef = true;
    r.ref = zeltest::guid(7);
    o.props[0x20C00007] = r;
    // With hasRef left false this reference has no target and is written as "r:-", which keeps it
    // distinct from a missing property.
    o.props[0x20C00008] = make(Kind::Ref);
    Value rs = make(Kind::Refs);
    rs.refs = {zeltest::guid(7), zeltest::guid(8)};
    o.props[0xEEC00008] = rs;
    o.props[0xEEC0000C] = make(Kind::Refs);
    return {o};
}

const char kGolden[] = "ZELSTORE 1\n"
                       "objects 00000001\n"
                       "{0A0B0C0D-1111-2222-3344-5566778899AA}"
                       " 20C00007=r:{00000007-1111-2222-3344-5566778899AA}"
                       " 20C00008=r:-"
                       " 58C0000D=u:DEADBEEF"
                       " 5AC0000F=i:FFFFFFFE"
                       " 68C00017=d:BFE0000000000000"
                       " B8C00006=s:"
                       " B8C00009=s:0041D8000000007A"
                       " E0C10003=g:{C1A55000-1111-2222-3344-5566778899AA}"
                       " E2C0000A=b:00FF10"
                       " E2C08007=a:00000002..DC000078"
                       " EEC00008=R:00000002.{00000007-1111-2222-3344-5566778899AA}"
                       ".{00000008-1111-2222-3344-5566778899AA}"
                       " EEC0000C=R:00000000\n";

// The checksum covers all the text before its own line, including the last line end. It is
// computed with the function that the image code offers, so the test pins that function separately
// with a known value.
std::string golden() {
    std::string g = kGolden;
    char sum[32];
    std::snprintf(sum, sizeof sum, "checksum %08X\n", static_cast<unsigned>(zelimage::crc32(g, g.size())));
    return g + sum;
}

TEST(ZelImage, WritesTheGoldenImageAndReadsEveryKindBack) {
    const zelimage::Image image = everyKind();
    const std::string bytes = zelimage::write(image);
    // 0xCBF43926 is the standard CRC-32 check value for the nine digits.
    EXPECT_EQ(golden(), bytes);
    // The checksum of the golden text is fixed, so both builds agree on every byte.
    EXPECT_EQ(0xCBF43926u, zelimage::crc32("123456789", 9));

    zelimage::Image back;
    std::string why;
    ASSERT_TRUE(zelimage::read(bytes, back, &why)) << why;
    ASSERT_EQ(1u, back.size());
    EXPECT_TRUE(back[0].id == image[0].id);
    ASSERT_EQ(image[0].props.size(), back[0].props.size());
    for (const auto& p : image[0].props) {
        ASSERT_TRUE(back[0].props.count(p.first)) << std::hex << p.first;
        EXPECT_TRUE(zelimage::sameValue(p.second, back[0].props.at(p.first))) << std::hex << p.first;
    }
    // Writing the image that was read must give the same bytes again, which also catches a loss
    // that the comparison of values might not show.
    EXPECT_EQ(bytes, zelimage::write(back));
}

TEST(ZelImage, EmptyStoreRoundTrips) {
    const std::string bytes = zelimage::write({});
    // Starts with one object, so an empty result shows that a successful read replaces the old
    // content instead of adding to it.
    zelimage::Image back(1);
    ASSERT_TRUE(zelimage::read(bytes, back, nullptr));
    EXPECT_TRUE(back.empty());
}

TEST(ZelImage, RefusesDamagedImagesAndLeavesTheResultAlone) {
    const std::string good = golden();
    std::string flipped = good;
    flipped[good.find("DEADBEEF")] = 'C'; // a valid digit, so only the checksum catches it
    std::string lower = good;
    lower[good.find("DEADBEEF")] = 'd';
    std::string version = good;
    // "ZELSTORE " takes up offsets 0 to 8, so offset 9 is the version digit.
    version[9] = '2';
    std::string twice = good;
    const std::size_t line = good.find('{');
    const std::size_t end = good.find('\n', line);
    // The object line is copied with its line end and placed right after itself. The count is then
    // raised to 2 to agree with the two lines, which leaves the repeated id as the oddity in the
    // content.
    twice.insert(end + 1, good.substr(line, end + 1 - line));
    twice.replace(twice.find("objects 00000001"), 16, "objects 00000002");
    std::string nullId = good;
    // A GUID in text form is 38 characters long: 32 digits, 4 hyphens and 2 braces.
    nullId.replace(line, 38, "{00000000-0000-0000-0000-000000000000}");
    std::string engineNull = good;
    engineNull.replace(line, 38, "{5DCB1616-8ADE-4496-8D70-895D84034A17}");
    std::string bigCount = good;
    // The count now claims 4294967295 references where the line holds two, so it must not be
    // believed when memory is set aside or items are read.
    bigCount.replace(bigCount.find("R:00000002"), 10, "R:FFFFFFFF");
    std::string order = good;
    // The property before this one is 20C00007, so renaming 20C00008 to 20C00006 breaks the
    // ascending order.
    order.replace(order.find("20C00008"), 8, "20C00006");

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"truncated at half", good.substr(0, good.size() / 2)},
        {"truncated before the last line end", good.substr(0, good.size() - 1)},
        {"flipped digit", flipped},
        {"lower-case digit", lower},
        {"unknown version", version},
        {"not an image", "hello\n"},
        {"bytes after the checksum", good + "x"},
        {"object listed twice", twice},
        {"all-zero id", nullId},
        {"engine's null id", engineNull},
        {"count beyond the line", bigCount},
        {"properties out of order", order},
    };
    for (const Case& c : cases) {
        // The target already holds one object, so a reader that cleared or extended it before
        // refusing would change the size checked below.
        zelimage::Image kept = everyKind();
        std::string why;
        EXPECT_FALSE(zelimage::read(c.bytes, kept, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        EXPECT_EQ(1u, kept.size()) << c.name;
    }
    // Every single-byte truncation is refused as well.
    for (std::size_t n = 0; n < good.size(); ++n) {
        zelimage::Image out;
        EXPECT_FALSE(zelimage::read(good.substr(0, n), out, nullptr)) << n;
    }
}

TEST(ZelImage, GuidTextRoundTripsAndRefusesMalformedText) {
    // The bytes all differ, so a swapped one would show. The first two of the trailing eight form
    // the group 0123 and the other six form the last group.
    const ZELGUID g = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    const std::string text = zelimage::guidText(g);
    EXPECT_EQ("{12345678-9ABC-DEF0-0123-456789ABCDEF}", text);
    ZELGUID back{};
    ASSERT_TRUE(zelimage::parseGuid(text.data(), text.size(), back));
    EXPECT_TRUE(back == g);
    // In turn: no braces, a last digit that is not hex, a plus sign where a hyphen belongs, and
    // one digit too few. The output starts as a valid GUID and must keep it through each refusal.
    const char* bad[] = {"12345678-9ABC-DEF0-0123-456789ABCDEF", "{12345678-9ABC-DEF0-0123-456789ABCDEG}",
                         "{12345678-9ABC-DEF0+0123-456789ABCDEF}", "{12345678-9ABC-DEF0-0123-456789ABCDE}"};
    for (const char* b : bad) {
        ZELGUID out = g;
        EXPECT_FALSE(zelimage::parseGuid(b, std::strlen(b), out)) << b;
        EXPECT_TRUE(out == g) << b;
    }
}

} // namespace
