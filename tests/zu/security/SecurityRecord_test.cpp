// The stored forms of rights, host entries, ACEs and lists: golden images, and readers that never
// trust a stored size or count.
#include "zu/kestro/config/DefaultACL.h"
#include "zu/security/ACE.h"
#include "zu/security/ACL.h"
#include "zu/security/AccessRights.h"
#include "zu/security/HostEntry.h"
#include "zu/vor/ExceptionBase.h"

#include "support/HexBytes.h"
#include "support/SecurityRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using testsupport::Bytes;
using testsupport::FromHex;
using testsupport::Hex;
using zu::security::AccessRights;
using zu::security::ACE;
using zu::security::ACL;
using zu::security::HostEntry;
using zu::vor::Guid;
using zu::vor::WideString;
namespace golden = securityrecords::golden;

namespace {

// The buffer is sized by getSerializedSize and the cursor must end exactly at its end, so a writer
// that disagrees with the announced size fails here before the hex is compared.
template <typename T>
std::string Written(const T& value) {
    Bytes out(value.getSerializedSize());
    std::uint8_t* cursor = out.data();
    value.serialize(cursor, out.data() + out.size());
    EXPECT_EQ(out.data() + out.size(), cursor);
    return Hex(out);
}

// For images expected to be good: an exception from the reader fails the test, and so does a byte
// left unread.
template <typename T>
T Read(const Bytes& in) {
    const std::uint8_t* cursor = in.data();
    T value = securityrecords::Fresh<T>();
    securityrecords::Reader::read(value, cursor, in.data() + in.size());
    EXPECT_EQ(in.data() + in.size(), cursor);
    return value;
}

// Overwrites four bytes in place, lowest first, so the length stays the same: 17 becomes 11 00 00
// 00. The offset needs no alignment, but offset + 4 must not exceed the size, as nothing here
// checks it.
void Patch32(Bytes& b, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        b[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// What the reader of that kind makes of the bytes: "accepted", "refused" or a broken property.
std::string Check(const char* kind, const Bytes& in) {
    // A std::string makes the comparisons below look at the text; comparing the two char pointers
    // would depend on where the literals are stored.
    const std::string k(kind);
    if (k == "AccessRights") {
        return securityrecords::CheckReader<AccessRights>(in.data(), in.size(), kind);
    }
    if (k == "HostEntry") {
        return securityrecords::CheckReader<HostEntry>(in.data(), in.size(), kind);
    }
    if (k == "ACE") {
        return securityrecords::CheckReader<ACE>(in.data(), in.size(), kind);
    }
    // Any other kind ends up here, so a misspelt kind in a table is read as a list.
    return securityrecords::CheckReader<ACL>(in.data(), in.size(), kind);
}

// The kind must be a name that Check compares against, or "ACL".
struct Golden {
    const char* kind;
    const char* hex;
};
// Shared by the round-trip, prefix and mutation tests, so an image added here comes under all
// three.
const Golden k_Goldens[] = {
    {"AccessRights", golden::k_ReadWrite}, {"HostEntry", golden::k_AnyHostFull},
    {"HostEntry", golden::k_NonAsciiHost}, {"ACE", golden::k_GivenACE},
    {"ACE", golden::k_DefaultACE},         {"ACL", golden::k_DefaultList},
    {"ACL", golden::k_EmptyList},          {"ACL", golden::k_FullList},
};

// Comparing with fixed images catches a change made to writer and reader alike, which a round trip
// alone would pass.
TEST(SecurityRecord, GoldenImages) {
    EXPECT_EQ(golden::k_ReadWrite, Written(AccessRights::readWriteAccess));
    EXPECT_EQ(golden::k_AnyHostFull, Written(HostEntry(WideString(u"*"), AccessRights::fullAccess)));
    // Size and field words 8, text count 4, one byte for "*", rights record 16: 29 in all.
    EXPECT_EQ(29u, HostEntry(WideString(u"*"), AccessRights::fullAccess).getSerializedSize());
    EXPECT_EQ(golden::k_NonAsciiHost,
              Written(HostEntry(WideString(u"h\u00F4te"), AccessRights::readWriteAccess)));
    EXPECT_EQ(golden::k_DefaultACE, Written(ACE()));
    EXPECT_EQ(golden::k_DefaultList, Written(ACL(false, true)));
    EXPECT_EQ(golden::k_DefaultList, Written(zu::kestro::config::GetDefaultACL()));
    // Header 8, host count 4 and one 29-byte entry.
    EXPECT_EQ(41u, ACL(false, true).getSerializedSize());
    EXPECT_EQ(golden::k_EmptyList, Written(ACL(false, false)));
    // Empty lists leave out their count words, so only the header remains. The first constructor
    // argument takes no bytes of its own and shows up as 8 in the field word.
    EXPECT_EQ("08 00 00 00 08 00 00 00", Written(ACL(true, false)));

    // Starts from the image, so the getters are checked against values the writer did not produce.
    const ACE given = Read<ACE>(FromHex(golden::k_GivenACE));
    EXPECT_TRUE(given.getPrincipalID() == Guid(WideString(u"{01234567-89AB-CDEF-0123-456789ABCDEF}")));
    EXPECT_TRUE(given.getDomainID() == Guid(WideString(u"{FEDCBA98-7654-3210-FEDC-BA9876543210}")));
    EXPECT_TRUE(given.getRights() == AccessRights(5, 2));
    EXPECT_EQ(golden::k_GivenACE, Written(given));

    const ACL full = Read<ACL>(FromHex(golden::k_FullList));
    // Stops the test on a wrong count, because the next line indexes the vector.
    ASSERT_EQ(1u, full.getACEs().size());
    EXPECT_TRUE(full.getACEs()[0] == given);
    ASSERT_EQ(2u, full.getHostEntries().size());
    // Entries come back in stored order.
    EXPECT_TRUE(full.getHostEntries()[0] == HostEntry(WideString(u"*"), AccessRights(1, 0)));
    EXPECT_TRUE(full.getHostEntries()[1] == HostEntry(WideString(u"10.1.*"), AccessRights(0, 2)));
    EXPECT_TRUE(full.getDenyUnresolvedHosts());
    EXPECT_EQ(golden::k_FullList, Written(full));

    // Every image reads back equal and is written again byte for byte.
    for (const Golden& g : k_Goldens) {
        SCOPED_TRACE(g.hex);
        EXPECT_EQ("accepted", Check(g.kind, FromHex(g.hex)));
    }
    const HostEntry nonAscii = Read<HostEntry>(FromHex(golden::k_NonAsciiHost));
    EXPECT_TRUE(nonAscii.getHost().compare(WideString(u"h\u00F4te")) == 0);
}

// A writer that checked field by field would throw halfway and leave a partial record behind. With
// one byte lacking, the cursor and the filler must both be untouched.
TEST(SecurityRecord, WritersCheckTheWholeRecordFirst) {
    const HostEntry host(WideString(u"*"), AccessRights::fullAccess);
    const ACE ace;
    const ACL list(false, true);
    struct Case {
        const char* name;
        // The complete record's size. For an ACE that is header 8, principal 16, rights record 16
        // and domain 16, which makes 56.
        std::uint32_t size;
        std::function<void(std::uint8_t*&, const std::uint8_t*)> write;
    };
    const Case cases[] = {
        {"host entry", 29, [&](std::uint8_t*& c, const std::uint8_t* e) { host.serialize(c, e); }},
        {"ACE", 56, [&](std::uint8_t*& c, const std::uint8_t* e) { ace.serialize(c, e); }},
        {"list", 41, [&](std::uint8_t*& c, const std::uint8_t* e) { list.serialize(c, e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(c.size - 1, 0xEE);
        std::uint8_t* cursor = out.data();
        EXPECT_THROW(c.write(cursor, out.data() + out.size()), zu::vor::exception::BufferOverflow);
        EXPECT_EQ(out.data(), cursor);
        EXPECT_EQ(Bytes(c.size - 1, 0xEE), out);
    }
}

// From four bytes on, the stored size is larger than what is left; below that the size word itself
// is cut. The cut to 0 hands the reader an empty range, whose pointers may be null.
TEST(SecurityRecord, EveryProperPrefixIsRefused) {
    for (const Golden& g : k_Goldens) {
        const Bytes whole = FromHex(g.hex);
        for (std::size_t n = 0; n < whole.size(); ++n) {
            SCOPED_TRACE(std::string(g.hex) + " cut to " + std::to_string(n));
            // A buffer of exactly n bytes, so that a read past it is caught.
            const Bytes prefix(whole.begin(), whole.begin() + n);
            EXPECT_EQ("refused", Check(g.kind, prefix));
        }
    }
}

// Sizes and counts that would move the cursor back, past the end, or past the fields.
TEST(SecurityRecord, StoredSizesAndCountsAreChecked) {
    struct Case {
        const char* kind;
        const char* hex;
        // Where the overwritten word starts. In a host entry the text count is at 8 and, with a
        // one-byte host, the rights record at 13. An ACE has its rights record at 24. In the full
        // list the ACE count is at 8, the ACE at 12 and its rights at 12 + 24 = 36; the host count
        // is at 12 + 56 = 68, the host entries at 72 and 72 + 29 = 101, and the first one's rights
        // at 72 + 13 = 85.
        std::size_t offset;
        std::uint32_t value;
    };
    // Added to a position in 32 bits this wraps around, so a check written as a sum could accept
    // it.
    const std::uint32_t all = 0xFFFFFFFFu;
    // Values sit just beside a limit. 7 is one less than the size and field words need; 15 and 17
    // surround a rights record's 16. A text count of 18 is one more than the 29 - 12 = 17 bytes
    // after it. In the 135-byte full list, 123 bytes follow the ACE count and 63 follow the host
    // count, so 124 and 64 are the first values that cannot fit, whether taken as a count or as
    // the size of the first entry there.
    const Case cases[] = {
        // rights record: size
        {"AccessRights", golden::k_ReadWrite, 0, 0},
        {"AccessRights", golden::k_ReadWrite, 0, 7},
        {"AccessRights", golden::k_ReadWrite, 0, 15},
        {"AccessRights", golden::k_ReadWrite, 0, 17},
        {"AccessRights", golden::k_ReadWrite, 0, all},
        // host entry: its size, its rights record's size, its text's count
        {"HostEntry", golden::k_AnyHostFull, 0, 0},
        {"HostEntry", golden::k_AnyHostFull, 0, 7},
        {"HostEntry", golden::k_AnyHostFull, 0, 28},
        {"HostEntry", golden::k_AnyHostFull, 0, 30},
        {"HostEntry", golden::k_AnyHostFull, 0, all},
        {"HostEntry", golden::k_AnyHostFull, 13, 0},
        {"HostEntry", golden::k_AnyHostFull, 13, 7},
        {"HostEntry", golden::k_AnyHostFull, 13, 15},
        {"HostEntry", golden::k_AnyHostFull, 13, 17},
        {"HostEntry", golden::k_AnyHostFull, 13, all},
        {"HostEntry", golden::k_AnyHostFull, 8, 18},
        {"HostEntry", golden::k_AnyHostFull, 8, all},
        // ACE: its size, its rights record's size
        {"ACE", golden::k_GivenACE, 0, 0},
        {"ACE", golden::k_GivenACE, 0, 7},
        {"ACE", golden::k_GivenACE, 0, 55},
        {"ACE", golden::k_GivenACE, 0, 57},
        {"ACE", golden::k_GivenACE, 0, all},
        {"ACE", golden::k_GivenACE, 24, 0},
        {"ACE", golden::k_GivenACE, 24, 7},
        {"ACE", golden::k_GivenACE, 24, 15},
        {"ACE", golden::k_GivenACE, 24, 17},
        {"ACE", golden::k_GivenACE, 24, all},
        // list: its size; the ACE count, an ACE's size and its rights' size; the host count, each
        // host entry's size and the first one's rights' size
        {"ACL", golden::k_FullList, 0, 0},
        {"ACL", golden::k_FullList, 0, 7},
        {"ACL", golden::k_FullList, 0, 134},
        {"ACL", golden::k_FullList, 0, 136},
        {"ACL", golden::k_FullList, 0, all},
        {"ACL", golden::k_FullList, 8, 124},
        {"ACL", golden::k_FullList, 8, all},
        {"ACL", golden::k_FullList, 12, 0},
        {"ACL", golden::k_FullList, 12, 7},
        {"ACL", golden::k_FullList, 12, 55},
        {"ACL", golden::k_FullList, 12, 124},
        {"ACL", golden::k_FullList, 12, all},
        {"ACL", golden::k_FullList, 36, 0},
        {"ACL", golden::k_FullList, 36, 7},
        {"ACL", golden::k_FullList, 36, 15},
        {"ACL", golden::k_FullList, 36, all},
        {"ACL", golden::k_FullList, 68, 64},
        {"ACL", golden::k_FullList, 68, all},
        {"ACL", golden::k_FullList, 72, 0},
        {"ACL", golden::k_FullList, 72, 7},
        {"ACL", golden::k_FullList, 72, 28},
        {"ACL", golden::k_FullList, 72, 64},
        {"ACL", golden::k_FullList, 72, all},
        {"ACL", golden::k_FullList, 85, 0},
        {"ACL", golden::k_FullList, 85, 7},
        {"ACL", golden::k_FullList, 85, 15},
        {"ACL", golden::k_FullList, 85, 17},
        {"ACL", golden::k_FullList, 85, all},
        {"ACL", golden::k_FullList, 101, 0},
        {"ACL", golden::k_FullList, 101, 7},
        {"ACL", golden::k_FullList, 101, 33},
        {"ACL", golden::k_FullList, 101, 35},
        {"ACL", golden::k_FullList, 101, all},
        // a list's count word cut short
        {"ACL", golden::k_EmptyList, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " @" + std::to_string(c.offset) + " = " + std::to_string(c.value));
        // Decoded anew for each row, so that exactly one word is wrong at a time.
        Bytes in = FromHex(c.hex);
        Patch32(in, c.offset, c.value);
        EXPECT_EQ("refused", Check(c.kind, in));
    }
}

TEST(SecurityRecord, MalformedUtf8HostIsADeserializationError) {
    Bytes in = FromHex(golden::k_NonAsciiHost);
    // The text starts at offset 12 with "h", and the two bytes of the accented letter follow at 13
    // and 14. 0xFF occurs nowhere in UTF-8.
    in[13] = 0xFF;
    EXPECT_EQ("refused", Check("HostEntry", in));
    in = FromHex(golden::k_NonAsciiHost);
    in[14] = 0x41; // a lead byte without its continuation
    EXPECT_EQ("refused", Check("HostEntry", in));
}

// Later additions to a record are skipped; fields not present keep their defaults.
TEST(SecurityRecord, LargerSizesAndMissingFields) {
    struct Case {
        const char* kind;
        const char* hex;
        std::size_t sizeOffset; // the record whose size grows by the 4 bytes inserted at insertAt
        std::size_t insertAt;
    };
    // Each insertAt is the full length of its image, so the added bytes come after the last known
    // field.
    const Case cases[] = {
        {"AccessRights", golden::k_ReadWrite, 0, 16}, {"HostEntry", golden::k_AnyHostFull, 0, 29},
        {"ACE", golden::k_GivenACE, 0, 56},           {"ACL", golden::k_FullList, 0, 135},
        {"ACL", golden::k_DefaultList, 0, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        Bytes in = FromHex(c.hex);
        in.insert(in.begin() + c.insertAt, {0xDE, 0xAD, 0xBE, 0xEF});
        // Patched after the insertion, so in.size() already counts the four new bytes: 16 becomes
        // 20. With the old size they would lie outside the record.
        Patch32(in, c.sizeOffset, static_cast<std::uint32_t>(in.size()));
        EXPECT_EQ("accepted", Check(c.kind, in));
    }
    // A nested rights record with a field the reader does not know, in a host entry of a list.
    Bytes nested = FromHex(golden::k_DefaultList);
    // The rights record fills offsets 25 to 40, so the new bytes land directly behind it. Every
    // record around them has to grow too: rights 16 to 20, entry 29 to 33, list 41 to 45. With an
    // outer size left as it was, the inner record would reach past its container.
    nested.insert(nested.begin() + 41, {1, 2, 3, 4});
    Patch32(nested, 25, 20);
    Patch32(nested, 12, 29 + 4);
    Patch32(nested, 0, 41 + 4);
    const ACL list = Read<ACL>(nested);
    EXPECT_TRUE(list == ACL(false, true));

    Bytes principalOnly = FromHex(golden::k_GivenACE);
    // Only the principal's bit stays set while the size remains 56, so the 32 bytes of rights and
    // domain become unknown trailing data. They are skipped and both fields keep their defaults.
    Patch32(principalOnly, 4, 1);
    const ACE ace = Read<ACE>(principalOnly);
    EXPECT_TRUE(ace.getPrincipalID() == Guid(WideString(u"{01234567-89AB-CDEF-0123-456789ABCDEF}")));
    EXPECT_TRUE(ace.getDomainID().isNull());
    EXPECT_TRUE(ace.getRights() == AccessRights());

    const ACL empty = Read<ACL>(FromHex(golden::k_EmptyList));
    EXPECT_TRUE(empty.getACEs().empty());
    EXPECT_TRUE(empty.getHostEntries().empty());
    EXPECT_FALSE(empty.getDenyUnresolvedHosts());

    // The smallest entry the reader takes: a size of 8 and no field bits.
    const HostEntry noFields = Read<HostEntry>(FromHex("08 00 00 00 00 00 00 00"));
    EXPECT_TRUE(noFields == HostEntry());
}

// The properties of the fuzz target over mutations of the golden images: any byte, and any
// 32-bit word at any offset, changed to values that matter to the readers.
TEST(SecurityRecord, MutationsKeepTheReadersProperties) {
    std::uint32_t inputs = 0;
    for (const Golden& g : k_Goldens) {
        const Bytes whole = FromHex(g.hex);
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const std::uint8_t b = whole[i];
            // Flipping the lowest bit and stepping by one reach neighbouring sizes and field bits.
            // The steps wrap within a byte, so 0xFF + 1 gives 0.
            for (std::uint8_t v :
                 {std::uint8_t(0), std::uint8_t(0xFF), std::uint8_t(b ^ 1), std::uint8_t(b + 1),
                  std::uint8_t(b - 1), std::uint8_t(0x7F), std::uint8_t(0x80)}) {
                Bytes in = whole;
                in[i] = v;
                const std::string broken = securityrecords::CheckReaders(in.data(), in.size());
                // Stops at the first broken property and names the image, offset and value needed
                // to repeat it. The cast prints the byte as a number, not as a character.
                ASSERT_EQ("", broken) << g.hex << " byte " << i << " = " << unsigned(v);
                ++inputs;
            }
        }
        // Steps by one byte, so words that straddle two fields are changed as well.
        for (std::size_t i = 0; i + 4 <= whole.size(); ++i) {
            // The largest size a record starting at this word could have; the values around it
            // fall just inside and just outside. It is at least 4 here, so left - 1 cannot wrap.
            const std::uint32_t left = static_cast<std::uint32_t>(whole.size() - i);
            for (std::uint32_t v : {0u, 7u, 8u, left - 1, left, left + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
                Bytes in = whole;
                Patch32(in, i, v);
                const std::string broken = securityrecords::CheckReaders(in.data(), in.size());
                ASSERT_EQ("", broken) << g.hex << " word " << i << " = " << v;
                ++inputs;
            }
        }
    }
    // Without a count, loops that ran over nothing would pass.
    EXPECT_GT(inputs, 1000u);
}

// Counts are checked against what the bytes left can hold, so memory stays a small multiple of
// the input.
TEST(SecurityRecord, LongListsStayWithinASmallMultipleOfTheInput) {
#ifdef ZU_SECURITYRECORDS_METER
    {
        // Tests the meter itself: if it did not notice a 1000-byte vector, later memory limits
        // would hold without measuring anything.
        securityrecords::MemoryMeter meter;
        std::vector<std::uint8_t> probe(1000);
        EXPECT_GE(meter.peak(), 1000);
    }
#endif
    const std::uint32_t count = 4096;
    Bytes list = FromHex("00 00 00 00 02 00 00 00");
    // Size word, field word and count take 12 bytes, and each entry is a bare 8-byte header: 12 +
    // 8 * 4096 = 32780.
    Patch32(list, 0, 12 + 8 * count);
    list.resize(8);
    for (int i = 0; i < 4; ++i) {
        // Appended, since Patch32 can only overwrite bytes that exist.
        list.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Eight bytes is the least an entry can take, which gives the most objects per input byte.
        list.insert(list.end(), {8, 0, 0, 0, 0, 0, 0, 0});
    }
    EXPECT_EQ("", securityrecords::CheckReaders(list.data(), list.size()));
    EXPECT_EQ(count, Read<ACL>(list).getHostEntries().size());
    // One more than fit, and as many as there are bytes.
    for (std::uint32_t bogus : {count + 1, 8 * count}) {
        // 32768 bytes follow the count. 4097 entries would need 32776, and a count of 32768 would
        // pass a check that allowed one byte per entry.
        Patch32(list, 8, bogus);
        EXPECT_EQ("refused", Check("ACL", list));
        EXPECT_EQ("", securityrecords::CheckReaders(list.data(), list.size()));
    }
}

} // namespace
