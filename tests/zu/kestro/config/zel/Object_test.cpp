// The object handle: one reference per live handle through construction, copy, assignment and
// destruction; the kind from the class GUID; removal, which empties the handle whether or not
// the store removed the object.
#include "zu/kestro/config/zel/Object.h"

#include "StoreFixture.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/ZELException.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"

#include <string>

namespace zel = zu::kestro::config::zel;

namespace {

// Checks the object handle against a store that counts references and can be told to fail a given
// call. Most tests compare live(), the references beyond the fixture's own, before and after
// handles come and go, so raw pointers obtained by a test have to be released by it. Others cover
// the mapping from class GUID to kind, removal and the refreshing of the id. The GUID constants
// are checked separately, without a store.
const std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);

class ObjectHandle : public zelstore::StoreFixture {
protected:
    // References beyond those the fixture holds.
    std::uint32_t live() { return c.liveReferences() - base; }
    std::uint32_t base = 0;
    // The base fixture must be set up first, since the references it takes are what the starting
    // count is meant to leave out.
    void SetUp() override {
        StoreFixture::SetUp();
        base = c.liveReferences();
    }
};

TEST_F(ObjectHandle, ANullPointerIsRefusedAndAFailedIdReadKeepsNoReference) {
    try {
        zel::Object handle(nullptr);
        ADD_FAILURE() << "a null pointer was taken";
    } catch (const zu::vor::exception::InvalidArgument& e) {
        EXPECT_STREQ("Invalid argument(s)", e.what());
        EXPECT_EQ(static_cast<std::int32_t>(0x8ABC700Fu), e.getErrorCode());
        EXPECT_STREQ("zu/kestro/config/zel/Object", e.file);
    }
    EXPECT_EQ(0u, live());

    IzelObject* o = create(zeltest::guid(0xC1));
    // Construction reads the id, so this failure strikes inside the constructor. A destructor does
    // not run for an object whose constructor threw, so the reference must be given back on the
    // way out; otherwise live() would be 2 here.
    c.failCall("IzelObject::GetID", 1, kFail, 0);
    try {
        zel::Object handle(o);
        ADD_FAILURE() << "the failed id read was not reported";
    } catch (const zel::ZELException& e) {
        EXPECT_STREQ("A CzelException was encountered (0x80004005)", e.what());
        EXPECT_STREQ("zu/kestro/config/zel/Object", e.file);
    }
    EXPECT_EQ(1u, live()) << "only the test's own reference is left";
    o->Release();
}

// The running count is the test's two raw references plus one per handle: 2 at the start, 3 with
// first, 4 with copy, 5 with second. It falls back to 3 and then 2 as the scopes end, and to 0
// after the two releases.
TEST_F(ObjectHandle, EachLiveHandleHoldsOneReference) {
    IzelObject* o = create(zeltest::guid(0xC1));
    IzelObject* other = create(zeltest::guid(0xC2));
    ZELGUID rawId{};
    ASSERT_EQ(0, o->GetID(&rawId));
    {
        zel::Object first(o);
        EXPECT_EQ(3u, live());
        EXPECT_EQ(zel::ToGuid(rawId), first.getID());
        EXPECT_EQ(o, first.getInterface().get());
        {
            zel::Object copy(first);
            EXPECT_EQ(4u, live());
            // getInterface returns a reference to the holder inside the handle, so different
            // addresses mean that emptying one handle leaves its copy alone.
            EXPECT_NE(&first.getInterface(), &copy.getInterface()) << "copies share a holder cell";
            zel::Object second(other);
            EXPECT_EQ(5u, live());
            // The total stays 5 because one reference is dropped and another taken. It would also
            // be 5 had nothing happened, hence the closer look at the other object's count.
            second = first;
            EXPECT_EQ(5u, live());
            // Release returns the count that remains, so raising and lowering it reads the count
            // without changing it. The 1 is the test's own reference.
            other->AddRef();
            EXPECT_EQ(1u, other->Release()) << "assignment kept the old reference";
            EXPECT_EQ(first.getID(), second.getID());
            EXPECT_EQ(o, second.getInterface().get());
            // Self-assignment through a second name has to leave both the pointer and the count as
            // they were.
            const zel::Object& self = second;
            second = self;
            EXPECT_EQ(5u, live());
            EXPECT_EQ(o, second.getInterface().get());
        }
        EXPECT_EQ(3u, live());
    }
    EXPECT_EQ(2u, live());
    {
        // The first handle goes, the copy stays usable.
        zel::Object* first = new zel::Object(o);
        const zel::Object copy(*first);
        delete first;
        // The test's two references and the copy's; the deleted handle has given up its own.
        EXPECT_EQ(3u, live());
        // Asks the store object itself for its id, not the id kept in the handle, which proves
        // that the copied pointer still works.
        EXPECT_EQ(zel::ToGuid(rawId), zel::ToGuid([&] {
                      ZELGUID g{};
                      EXPECT_EQ(0, copy.getInterface()->GetID(&g));
                      return g;
                  }()));
    }
    o->Release();
    other->Release();
    EXPECT_EQ(0u, live());
}

// The last two rows give k_Error for different reasons: one GUID is in the schema but has no kind,
// the other is unknown altogether. Neither is reported as a store failure.
TEST_F(ObjectHandle, TheKindComesFromTheClassGuid) {
    struct Case {
        zu::vor::Guid classId;
        zel::Object::Type kind;
    } cases[] = {
        {zel::KstNodeID, zel::Object::k_Node},
        {zel::KstProcessID, zel::Object::k_Process},
        {zel::KstConnectionID, zel::Object::k_Connection},
        {zel::KstKestroID, zel::Object::k_Kestro},
        {zel::KstClassID, zel::Object::k_Class},
        {zel::KstMonadID, zel::Object::k_Monad},
        {zel::KstSerialPortID, zel::Object::k_SerialPort},
        {zel::KstClassConfigurationID, zel::Object::k_ClassConfiguration},
        {zel::KstProjectID, zel::Object::k_Project},
        {zel::KstFolderID, zel::Object::k_Folder},
        {zel::KstKestroBaseID, zel::Object::k_Error},
        {zel::ToGuid(zeltest::guid(0xC1)), zel::Object::k_Error},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.kind, make(k.classId).getType()) << k.kind;
    // Pins the numeric value as well as the name, so reordering the kinds would be noticed here.
    EXPECT_EQ(12u, make(zel::KstFolderID).getType());

    const zel::Object node = make(zel::KstNodeID);
    // One failure is scripted. The first getType answers with k_StoreError, and the second asks
    // the store again, so a failed read is not remembered as the object's kind.
    c.failCall("IzelObject::GetGuid", 1, kFail, 0);
    EXPECT_EQ(zel::Object::k_StoreError, node.getType());
    EXPECT_EQ(zel::Object::k_Node, node.getType());
}

// The class GUIDs are built from their fields as their text forms give them.
TEST(Schema, ClassGuidsMatchTheirTextForms) {
    struct Case {
        zu::vor::Guid id;
        const char16_t* text;
    } cases[] = {
        {zel::KstNodeID, u"{F9415CC0-196C-11DA-80DA-87B13DD1C8E7}"},
        {zel::KstProcessID, u"{948640E0-196D-11DA-80DA-87B13DD1C8E7}"},
        {zel::KstConnectionID, u"{F7A523BB-196F-11DA-80DA-87B13DD1C8E7}"},
        {zel::KstKestroID, u"{619299C0-1973-11DA-80DA-87B13DD1C8E7}"},
        {zel::KstClassID, u"{6FAC02D3-196C-11DA-80DA-87B13DD1C8E7}"},
        {zel::KstMonadID, u"{D2E05ACF-196E-11DA-80DA-87B13DD1C8E7}"},
        {zel::KstSerialPortID, u"{CE5509E7-1970-11DA-80DA-87B13DD1C8E7}"},
        {zel::KstClassConfigurationID, u"{33E1A2DF-196C-11DA-80DA-87B13DD1C8E7}"},
        {zel::KstProjectID, u"{8D1327E0-1970-11DA-80DA-87B13DD1C8E7}"},
        {zel::KstFolderID, u"{B8EBABE4-196E-11DA-80DA-87B13DD1C8E7}"},
        {zel::KstKestroBaseID, u"{284BBA63-196C-11DA-80DA-87B13DD1C8E7}"},
    };
    // The text is parsed by the Guid constructor and the constant is built from numbers, so a
    // swapped field or byte in either route breaks the match.
    for (const Case& k : cases)
        EXPECT_EQ(zu::vor::Guid(zu::vor::WideString(k.text)), k.id);
}

TEST_F(ObjectHandle, RemoveEmptiesTheHandleWhetherOrNotTheStoreRemoved) {
    zu::vor::osdep::ScopedConsoleLevels levels(0, true);
    vxtest::ConsoleCapture console;

    zel::Object removed = make();
    // The id has to be saved first, because remove() clears it in the handle.
    const ZELGUID id = zel::ToZelGuid(removed.getID());
    removed.remove();
    EXPECT_FALSE(removed.getInterface());
    EXPECT_TRUE(removed.getID().isNull());
    IzelObject* gone = nullptr;
    // No commit is needed for the same storage to stop finding the object.
    EXPECT_NE(0, storage->GetObject(id, &gone)) << "the object is still in the store";
    EXPECT_EQ("", console.take());

    // Removal can fail at two steps: when the object is asked for its storage, and when that
    // storage is told to remove it. The reports show the status in lower-case hex.
    struct Case {
        const char* method;
        std::int32_t status;
        const char* text;
    } cases[] = {
        {"IzelObject::GetStorage", kFail, "CzelException from IsType: 0x80004005"},
        {"IzelStorage::RemoveObject", static_cast<std::int32_t>(0x8ABC8001u),
         "CzelException from IsType: 0x8abc8001"},
    };
    for (const Case& k : cases) {
        zel::Object kept = make();
        const ZELGUID keptId = zel::ToZelGuid(kept.getID());
        c.failCall(k.method, 1, k.status, 0);
        // The failure does not reach the caller as an exception; the console report checked below
        // is the sign of it.
        kept.remove();
        EXPECT_FALSE(kept.getInterface()) << k.method;
        EXPECT_TRUE(kept.getID().isNull()) << k.method;
        const std::string report = console.take();
        EXPECT_NE(std::string::npos, report.find(k.text)) << report;
        EXPECT_NE(std::string::npos, report.find("zu/kestro/config/zel/Object")) << report;
        EXPECT_NE(std::string::npos, report.find("Release Assertion failed")) << report;
        IzelObject* still = nullptr;
        // A successful lookup hands out a reference, which must be released or the final count of
        // 0 would not hold.
        EXPECT_EQ(0, storage->GetObject(keptId, &still)) << k.method;
        if (still != nullptr)
            still->Release();
    }
    EXPECT_EQ(0u, live());
}

TEST_F(ObjectHandle, AFailedRefreshKeepsTheIdAndThrowsTheStoreFailure) {
    zel::Object handle = make();
    const zu::vor::Guid id = handle.getID();
    c.failCall("IzelObject::GetID", 1, kFail, 0);
    try {
        handle.refreshID();
        ADD_FAILURE() << "no failure";
    } catch (const CzelException& e) {
        // Refreshing lets the store's own exception through, with the failed method as its text,
        // whereas a failed id read during construction arrives as a ZELException.
        EXPECT_STREQ("IzelObject::GetID", e.what());
    }
    EXPECT_EQ(id, handle.getID());
    // The scripted failure is used up, so the same handle refreshes normally, and the id was never
    // lost in between.
    handle.refreshID();
    EXPECT_EQ(id, handle.getID());
}

} // namespace
