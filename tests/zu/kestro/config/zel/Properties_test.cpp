// The engine's values in store properties: a round-trip table of every kind with its edges, the
// stored bytes of variant values and access-control lists, malformed blobs, and failed store
// calls that write nothing and carry the function's own location.
#include "zu/kestro/config/zel/Properties.h"

#include "FakeZelObject.h"
#include "StoreFixture.h"
#include "support/HexBytes.h"
#include "support/SecurityRecords.h"
#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/ZELException.h"

#include <functional>
#include <string>

namespace zel = zu::kestro::config::zel;
using testsupport::FromHex;
using testsupport::Hex;
using zu::vor::WideString;

namespace {

// The cast keeps the bit pattern: with its top bit set, 0x80004005 becomes -2147467259 as a signed
// 32-bit status.
const std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
const std::uint32_t kText = 0xB8C00009u;
const std::uint32_t kFlag = 0x5AC0000Fu;
const std::uint32_t kTexts = 0xE2C08007u;
// This property and kACL are both kept as blobs, which is why the tests can set and compare their
// raw bytes with setBytes and bytes.
const std::uint32_t kValue = 0xE2C0000Du;
const std::uint32_t kACL = 0xE2C0000Au;

using Texts = zu::vor::Vector<WideString>;

// An empty text in the list becomes an entry of its own and is not skipped, which the list tests
// rely on.
Texts MakeTexts(std::initializer_list<const char16_t*> list) {
    Texts t;
    for (const char16_t* s : list)
        t.push_back(WideString(s));
    return t;
}

// Builds the result from the stated size and not up to the first zero unit, so a wrong length
// shows up as a difference. The units are compared as they are, without any conversion.
std::u16string Units(const WideString& s) {
    return std::u16string(s.c_str(), s.size());
}

class Properties : public zelstore::StoreFixture {};

TEST_F(Properties, TextsAndFlagsRoundTrip) {
    const zel::Object o = make();
    const zel::ObjectHolder& h = o.getInterface();

    EXPECT_EQ(u"", Units(zel::GetString(h, kText))) << "a missing text";
    // 0xD800 is a high surrogate and the 'b' after it is no low surrogate, so this is not valid
    // UTF-16. It must still come back unit for unit, which a conversion to another encoding on the
    // way could spoil. The array needs its own closing zero because it is not a literal.
    const char16_t unpaired[] = {u'a', 0xD800, u'b', 0};
    for (const char16_t* text : {u"", u"Tag 1", unpaired}) {
        zel::checked::SetString(h.get(), kText, text);
        EXPECT_EQ(std::u16string(text), Units(zel::GetString(h, kText)));
    }

    struct Flag {
        std::int32_t stored;
        bool read;
    } flags[] = {{1, true}, {2, false}, {0, false}, {-1, false}};
    // The value is stored through the checked call and read through GetBoolean, so the 2 and -1
    // rows show that nonzero is not enough for true.
    for (const Flag& f : flags) {
        zel::checked::SetI32(h.get(), kFlag, f.stored);
        EXPECT_EQ(f.read, zel::GetBoolean(h, kFlag)) << f.stored;
    }
    // The opposite direction: SetBoolean has to store exactly 1 for true, because GetBoolean
    // accepts nothing else as true.
    for (bool value : {true, false}) {
        zel::SetBoolean(h, kFlag, value);
        EXPECT_EQ(value ? 1 : 0, zel::checked::GetI32(h.get(), kFlag));
    }
}

// The fake stands in for a store that supplies no text pointer. GetString must answer with an
// empty text instead of building a string from a null pointer.
TEST(PropertiesAnswers, NoTextPointerReadsAsTheEmptyString) {
    zelfake::FakeObject fake(1);
    EXPECT_EQ(u"", Units(zel::GetString(zel::ObjectHolder(&fake), kText)));
}

TEST_F(Properties, StringListsAppendInStoreOrder) {
    const zel::Object o = make();
    const zel::ObjectHolder& h = o.getInterface();

    // The vector starts with one entry so that appending can be told from replacing: an empty list
    // leaves 1 entry, and the three texts written next make it 1 + 3 = 4.
    Texts read = MakeTexts({u"earlier"});
    zel::GetStringArray(h, kTexts, read);
    EXPECT_EQ(1u, read.size()) << "an empty list changed the vector";

    zel::SetStringArray(h, kTexts, MakeTexts({u"b", u"", u"a"}));
    zel::GetStringArray(h, kTexts, read);
    ASSERT_EQ(4u, read.size());
    EXPECT_EQ(u"earlier", Units(read[0]));
    EXPECT_EQ(u"b", Units(read[1]));
    EXPECT_EQ(u"", Units(read[2]));
    EXPECT_EQ(u"a", Units(read[3]));

    // A fill pass that reports more than its capacity is read no further.
    c.fillOverCapacity(true);
    // A fresh vector, so its size is exactly what this one call read: the three stored texts,
    // whatever larger count the fill pass reports.
    Texts again;
    zel::GetStringArray(h, kTexts, again);
    EXPECT_EQ(3u, again.size());
}

// The fake logs the count and whether an array pointer came with it. An empty vector has no first
// element to point at, so the call passes count 0 and no array, while one text gives count 1 and
// an array.
TEST(PropertiesAnswers, AnEmptyStringListIsWrittenWithCountZeroAndNoArray) {
    zelfake::FakeObject fake(1);
    zel::SetStringArray(zel::ObjectHolder(&fake), kTexts, Texts());
    zel::SetStringArray(zel::ObjectHolder(&fake), kTexts, MakeTexts({u"x"}));
    EXPECT_EQ((std::vector<std::string>{"SetStringArray 0 none", "SetStringArray 1 array"}), fake.calls);
}

TEST_F(Properties, VariantValuesAreStoredInTheirFullElementForm) {
    const zel::Object o = make();
    const zel::ObjectHolder& h = o.getInterface();

    EXPECT_EQ(VarData::k_Null, zel::GetVarData(h, kValue).getTypeWord()) << "an empty blob";

    // The stored bytes are little-endian. The double 1.5 is 0x3FF8000000000000 and so ends in F8
    // 3F, and the one-unit text é ends in E9 00. A default value takes twelve bytes, so storing it
    // does not leave an empty blob.
    struct Case {
        VarData value;
        const char* stored;
    } cases[] = {
        {VarData(), "01 00 00 00 00 00 00 00 00 00 00 00"},
        {VarData(1.5), "03 00 00 00 00 00 00 00 00 00 F8 3F"},
        {VarData(true), "02 00 00 00 01"},
        {VarData(u"é"), "06 10 00 00 01 00 00 00 E9 00"},
    };
    for (const Case& k : cases) {
        zel::SetVarData(h, kValue, k.value);
        EXPECT_EQ(k.stored, Hex(bytes(o, kValue)));
        // The type word is compared as well as the value, so a result that compares equal but has
        // come back under another type still fails.
        const VarData back = zel::GetVarData(h, kValue);
        EXPECT_EQ(0, back.compare(k.value)) << k.stored;
        EXPECT_EQ(k.value.getTypeWord(), back.getTypeWord()) << k.stored;
    }

    // Bytes after the value are not required to belong to it.
    setBytes(o, kValue, FromHex("03 00 00 00 00 00 00 00 00 00 F8 3F FF"));
    EXPECT_EQ(0, zel::GetVarData(h, kValue).compare(VarData(1.5)));

    // The size starts at 0: a failed size query reads as an empty blob.
    c.failCall("IzelBlob::GetBytes", 1, kFail, 0);
    // The blob still holds the 1.5 written above, so a null result here can only come from the
    // failed query. Callers therefore cannot tell this failure from a property that was never
    // written.
    EXPECT_EQ(VarData::k_Null, zel::GetVarData(h, kValue).getTypeWord());
    c.failCall("IzelBlob::GetBytes", 1, kFail, 0);
    EXPECT_TRUE(zel::GetACL(h, kACL) == zu::security::ACL(false, true));

    // Seven bytes are the first four plus three of the eight that a double needs. The reader must
    // throw its own deserialization error and not return a partly filled value.
    setBytes(o, kValue, FromHex("03 00 00 00 00 00 00"));
    try {
        zel::GetVarData(h, kValue);
        ADD_FAILURE() << "a short value was read";
    } catch (const DeserializationErrorException& e) {
        EXPECT_STREQ("VarData deserialization error", e.what());
    }
}

TEST_F(Properties, AccessListsAreStoredInTheirSerialisedForm) {
    const zel::Object o = make();
    const zel::ObjectHolder& h = o.getInterface();
    namespace golden = securityrecords::golden;

    EXPECT_TRUE(zel::GetACL(h, kACL) == zu::security::ACL(false, true)) << "an empty blob";

    // An empty blob already reads as this list, yet setting it writes the full serialised form;
    // the setter does not leave the property empty as a shortcut for the default.
    zel::SetACL(h, kACL, zu::security::ACL(false, true));
    EXPECT_EQ(golden::k_DefaultList, Hex(bytes(o, kACL)));
    zel::SetACL(h, kACL, zu::security::ACL(false, false));
    EXPECT_EQ(golden::k_EmptyList, Hex(bytes(o, kACL)));

    // Starting from raw bytes and writing the parsed list back must give the same bytes, so an
    // entry or flag lost in reading or writing would show. The getters in between check that the
    // parts were really parsed.
    setBytes(o, kACL, FromHex(golden::k_FullList));
    const zu::security::ACL full = zel::GetACL(h, kACL);
    EXPECT_EQ(1u, full.getACEs().size());
    EXPECT_EQ(2u, full.getHostEntries().size());
    EXPECT_TRUE(full.getDenyUnresolvedHosts());
    zel::SetACL(h, kACL, full);
    EXPECT_EQ(golden::k_FullList, Hex(bytes(o, kACL)));

    const testsupport::Bytes cut = FromHex(golden::k_DefaultList);
    // Dropping the last byte cuts the list short. The empty handler below is the passing case: the
    // reader's DeserializationError has to arrive unchanged, and a ZELException counts as a
    // failure.
    setBytes(o, kACL, testsupport::Bytes(cut.begin(), cut.end() - 1));
    try {
        zel::GetACL(h, kACL);
        ADD_FAILURE() << "a short list was read";
    } catch (const zel::ZELException&) {
        ADD_FAILURE() << "the reader's error was converted";
    } catch (const zu::vor::exception::DeserializationError&) {
    }
}

TEST_F(Properties, CopyBlobDataCopiesBytesAndLeavesTheDestinationForAnEmptySource) {
    const zel::Object from = make();
    const zel::Object to = make();
    // The destination holds two bytes beforehand. An empty source must leave them alone, so this
    // copy cannot be used to clear a blob, while the three-byte source then replaces them
    // completely and is not appended.
    setBytes(to, kValue, FromHex("0A 0B"));
    zel::CopyBlobData(from.getInterface(), to.getInterface(), kValue);
    EXPECT_EQ("0A 0B", Hex(bytes(to, kValue)));
    setBytes(from, kValue, FromHex("01 02 03"));
    zel::CopyBlobData(from.getInterface(), to.getInterface(), kValue);
    EXPECT_EQ("01 02 03", Hex(bytes(to, kValue)));
}

TEST_F(Properties, AFailedStoreCallWritesNothingAndCarriesTheFunctionsLocation) {
    const zel::Object o = make();
    const zel::Object other = make();
    const zel::ObjectHolder& h = o.getInterface();
    // Known contents go in before the failures. The calls in the table try to write other values,
    // such as 2.0 over this stored value, so a write that slipped through would change the bytes
    // checked at the end.
    setBytes(o, kValue, FromHex("02 00 00 00 01"));
    setBytes(o, kACL, FromHex(securityrecords::golden::k_EmptyList));
    zel::checked::SetString(h.get(), kText, u"kept");
    Texts texts;

    // A row names the store method that fails, how many calls to it succeed first, the function
    // whose location is expected and the call to make. CopyBlobData fetches two blobs, so it has
    // one row with 0 and one with 1, to fail on either fetch.
    const zelstore::Failure cases[] = {
        {"IzelObject::GetString", 0, "GetString", [&] { zel::GetString(h, kText); }},
        {"IzelObject::GetStringArray", 0, "GetStringArray", [&] { zel::GetStringArray(h, kTexts, texts); }},
        {"IzelObject::GetI32", 0, "GetBoolean", [&] { zel::GetBoolean(h, kFlag); }},
        {"IzelObject::SetI32", 0, "SetBoolean", [&] { zel::SetBoolean(h, kFlag, true); }},
        {"IzelObject::SetStringArray", 0, "SetStringArray",
         [&] { zel::SetStringArray(h, kTexts, MakeTexts({u"x"})); }},
        {"IzelObject::GetBlob", 0, "GetVarData", [&] { zel::GetVarData(h, kValue); }},
        {"IzelObject::GetBlob", 0, "SetVarData", [&] { zel::SetVarData(h, kValue, VarData(2.0)); }},
        {"IzelBlob::SetBytes", 0, "SetVarData", [&] { zel::SetVarData(h, kValue, VarData(2.0)); }},
        {"IzelObject::GetBlob", 0, "GetACL", [&] { zel::GetACL(h, kACL); }},
        {"IzelObject::GetBlob", 0, "SetACL", [&] { zel::SetACL(h, kACL, zu::security::ACL(false, true)); }},
        {"IzelBlob::SetBytes", 0, "SetACL", [&] { zel::SetACL(h, kACL, zu::security::ACL(false, true)); }},
        {"IzelObject::GetBlob", 0, "CopyBlobData",
         [&] { zel::CopyBlobData(h, other.getInterface(), kValue); }},
        {"IzelObject::GetBlob", 1, "CopyBlobData",
         [&] { zel::CopyBlobData(h, other.getInterface(), kValue); }},
        {"IzelBlob::SetBytes", 0, "CopyBlobData",
         [&] { zel::CopyBlobData(h, other.getInterface(), kValue); }},
    };
    // The table holds just the function name; joined to the prefix, "GetString" becomes the full
    // location "zu/kestro/config/zel/GetString".
    for (const zelstore::Failure& k : cases)
        EXPECT_EQ(std::string("zu/kestro/config/zel/") + k.file, failedAt(k.method, k.skip, k.call))
            << k.method;
    // Checked once after all rows, since the rows share these objects. The other object's blob was
    // never filled, so empty bytes show that no failed copy reached it.
    EXPECT_EQ("02 00 00 00 01", Hex(bytes(o, kValue)));
    EXPECT_EQ(securityrecords::golden::k_EmptyList, Hex(bytes(o, kACL)));
    EXPECT_EQ("", Hex(bytes(other, kValue)));
    // The flag was never stored and reads as 0; the failed SetBoolean would have left 1.
    EXPECT_EQ(0, zel::checked::GetI32(h.get(), kFlag));
    EXPECT_EQ(0u, texts.size());

    // A blob read that hands out no blob fails as a store call.
    c.blobMissing(true);
    try {
        zel::GetVarData(h, kValue);
        ADD_FAILURE() << "no blob was read";
    } catch (const zel::ZELException& e) {
        EXPECT_EQ(kFail, e.getErrorCode());
    }
}

} // namespace
