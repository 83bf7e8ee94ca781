// Every checked call: a failing store method throws CzelException with exactly its method text
// and status; a positive status succeeds with the result; a method that hands out no interface
// fails as 0x80004005, except GetReference; no interface at all fails as 0x80004003.
#include "zu/kestro/config/zel/CheckedCalls.h"

#include "FakeZelObject.h"
#include "StoreFixture.h"
#include "zu/kestro/config/zel/CzelException.h"

#include <functional>
#include <string>

namespace zel = zu::kestro::config::zel;
namespace checked = zu::kestro::config::zel::checked;

namespace {

// The unsigned literal does not fit a signed 32-bit integer, hence the cast; the result is
// negative, which is what marks a status as a failure here.
const std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);

// Exists only so that AddObserver and RemoveObserver get a non-null observer. It lives on the
// test's stack, so its reference counts are fixed numbers and Release never deletes it.
class NoObserver final : public IzelStorageObserver3 {
public:
    // Refuses every interface, even its own, but clears the out pointer first so that a caller
    // never reads a leftover value.
    ZELSTATUS QueryInterface(const ZELGUID&, void** out) override {
        *out = nullptr;
        return ZEL_E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    ZELSTATUS BeginNotifications(std::uint32_t) override { return 0; }
    ZELSTATUS EndNotifications(std::uint32_t) override { return 0; }
    ZELSTATUS NotifyStorageCommitted(IzelStorage*) override { return 0; }
    ZELSTATUS NotifyObjectAdded(IzelStorage*, IzelObject*) override { return 0; }
    ZELSTATUS NotifyObjectRemoved(IzelStorage*, ZELGUID, IzelEnumID*) override { return 0; }
    ZELSTATUS NotifyObjectCommitted(IzelStorage*, IzelObject*, std::uint32_t, std::uint32_t*) override {
        return 0;
    }
    ZELSTATUS NotifyClassNotFound(IzelStorage*, ZELGUID, IzelClass**) override { return 0; }
    ZELSTATUS NotifyObjectRemoving(IzelStorage*, IzelObject*) override { return 0; }
    ZELSTATUS NotifyClassesUpgraded(IzelStorage*, std::uint32_t, std::uint32_t) override { return 0; }
    ZELSTATUS BeginNotifications3(ZELGUID) override { return 0; }
    ZELSTATUS EndNotifications3(ZELGUID) override { return 0; }
};

// Adds nothing of its own: TEST_F takes the suite name from the fixture class, so this gives the
// store fixture the name these tests report under.
class CheckedCalls : public zelstore::StoreFixture {};

// Runs each wrapper with three different negative statuses. The method name in the table is both
// the key that arms the failure and the text the exception must carry, so the two cannot drift
// apart.
TEST_F(CheckedCalls, AFailingMethodThrowsItsTextAndStatus) {
    const zel::Object object = make();
    // A borrowed pointer: the object above holds the interface and has to stay alive as long as
    // the lambdas use it.
    IzelObject* o = object.getInterface().get();
    // The blob, the query and the enumeration are obtained before any failure is armed, because
    // SetBytes, EnumObjects and Next need a real interface to be called on.
    const zel::ZelPtr<IzelBlob> blob = checked::GetBlob(o, 0xE2C0000Du);
    const zel::ZelPtr<IzelQuery> query =
        checked::CreateObjectQuery(storage, zel::ToGuid(zeltest::guid(0xC1)));
    const zel::ZelPtr<IzelEnumID> ids = checked::EnumObjects(storage, query.get());
    // QueryInterface hands out a counted reference through a void pointer. It is cast back to the
    // requested interface type and put into a ZelPtr at once, so no path has to release it by
    // hand.
    void* sync = nullptr;
    ASSERT_EQ(0, storage->QueryInterface(IID_IzelSynchronizedConfiguration, &sync));
    const auto configuration =
        zel::ZelPtr<IzelSynchronizedConfiguration>::adopt(static_cast<IzelSynchronizedConfiguration*>(sync));
    void* fast = nullptr;
    ASSERT_EQ(0, o->QueryInterface(IID_IzelFastObject, &fast));
    const auto fastObject = zel::ZelPtr<IzelFastObject>::adopt(static_cast<IzelFastObject*>(fast));
    NoObserver observer;
    const zu::vor::Guid classId = zel::ToGuid(zeltest::guid(0xC1));
    // Output arguments shared by the cases below. Their values are not checked, since each of
    // those calls is expected to throw.
    std::uint32_t count = 0;
    zu::vor::Guid id;

    // Building the table calls nothing; the lambdas capture by reference and run later in the
    // loop, so all they name must be declared above and outlive it.
    struct Case {
        const char* method;
        std::function<void()> call;
    } cases[] = {
        {"IzelObject::GetID", [&] { checked::GetID(o); }},
        {"IzelObject::GetStorage", [&] { checked::GetStorage(o); }},
        {"IzelObject::GetGuid", [&] { checked::GetGuid(o, 0xE0C10003u); }},
        {"IzelObject::GetI32", [&] { checked::GetI32(o, 0x5AC0000Fu); }},
        {"IzelObject::SetI32", [&] { checked::SetI32(o, 0x5AC0000Fu, 1); }},
        {"IzelObject::GetU32", [&] { checked::GetU32(o, 0x58C0000Du); }},
        {"IzelObject::SetU32", [&] { checked::SetU32(o, 0x58C0000Du, 1); }},
        {"IzelObject::GetF64", [&] { checked::GetF64(o, 0x68C00017u); }},
        {"IzelObject::SetF64", [&] { checked::SetF64(o, 0x68C00017u, 1.5); }},
        {"IzelObject::GetString", [&] { checked::GetString(o, 0xB8C00009u); }},
        {"IzelObject::SetString", [&] { checked::SetString(o, 0xB8C00009u, u"n"); }},
        {"IzelObject::GetStringArray", [&] { checked::GetStringArray(o, 0xE2C08007u, 0, nullptr, count); }},
        {"IzelObject::SetStringArray", [&] { checked::SetStringArray(o, 0xE2C08007u, 0, nullptr); }},
        {"IzelObject::GetBlob", [&] { checked::GetBlob(o, 0xE2C0000Du); }},
        {"IzelBlob::SetBytes", [&] { checked::SetBytes(blob.get(), 0, nullptr); }},
        {"IzelObject::GetReference", [&] { checked::GetReference(o, 0x20C00007u); }},
        {"IzelObject::SetReference", [&] { checked::SetReference(o, 0x20C00007u, nullptr); }},
        {"IzelObject::GetReferenceArray",
         [&] { checked::GetReferenceArray(o, 0xEEC00008u, 0, nullptr, count); }},
        {"IzelFastObject::GetReferenceArray",
         [&] { checked::GetReferenceArray(fastObject.get(), 0xEEC00008u, 0, classId, nullptr, count); }},
        {"IzelObject::SetReferenceArray", [&] { checked::SetReferenceArray(o, 0xEEC00008u, 0, nullptr); }},
        {"IzelStorage::CreateInstance", [&] { checked::CreateInstance(storage, classId); }},
        {"IzelStorage::RemoveObject", [&] { checked::RemoveObject(storage, object.getID()); }},
        {"IzelStorage::GetObject", [&] { checked::GetObject(storage, object.getID()); }},
        {"IzelStorage::CreateObjectQuery", [&] { checked::CreateObjectQuery(storage, classId); }},
        {"IzelStorage::EnumObjects", [&] { checked::EnumObjects(storage, query.get()); }},
        {"IzelEnumID::Next", [&] { checked::Next(ids.get(), id, count); }},
        {"IzelStorage::Commit", [&] { checked::Commit(storage); }},
        {"IzelStorage::AddObserver", [&] { checked::AddObserver(storage, classId, &observer); }},
        {"IzelStorage::RemoveObserver", [&] { checked::RemoveObserver(storage, &observer); }},
        {"IzelSynchronizedConfiguration::CanClientTransact",
         [&] { checked::CanClientTransact(configuration.get()); }},
        {"IzelSynchronizedConfiguration::ClientTransactionComplete",
         [&] { checked::ClientTransactionComplete(configuration.get()); }},
    };
    // Three unlike failures show that the status is carried through unchanged. A wrapper that
    // replaced it with the general 0x80004005 would pass the first round and fail the other two.
    const std::int32_t statuses[] = {kFail, static_cast<std::int32_t>(0x8ABC8001u), -1};
    for (const Case& k : cases)
        for (std::int32_t status : statuses) {
            // Armed again for each status and directly before the call, so that the preparing
            // calls above are not the ones that fail.
            c.failCall(k.method, 1, status, 0);
            try {
                k.call();
                // Records the failure without leaving the test, so the remaining methods and
                // statuses are still tried.
                ADD_FAILURE() << k.method << " did not throw";
            } catch (const CzelException& e) {
                // Turning one side into a std::string makes this a comparison of the characters,
                // not of two pointers.
                EXPECT_EQ(std::string(k.method), e.what());
                EXPECT_EQ(status, e.status) << k.method;
            }
        }
    EXPECT_TRUE(object.getInterface()) << "the failed removal removed nothing";
}

// Here no method reports a failure, so the wrapper itself has to notice the null interface and
// supply 0x80004005.
TEST_F(CheckedCalls, SuccessWithoutTheHandedInterfaceIsAFailure) {
    const zel::Object object = make();
    c.blobMissing(true);
    try {
        checked::GetBlob(object.getInterface().get(), 0xE2C0000Du);
        ADD_FAILURE() << "no blob, no failure";
    } catch (const CzelException& e) {
        EXPECT_STREQ("IzelObject::GetBlob", e.what());
        EXPECT_EQ(kFail, e.status);
    }
    // Put back before going on, so that only the read above runs without a blob.
    c.blobMissing(false);

    // The methods answered by the tests' own object, which succeeds with nothing.
    zelfake::FakeObject fake(1);
    // The fake nulls the storage pointer and returns its default ZEL_S_OK, which is exactly
    // success with nothing handed out.
    try {
        checked::GetStorage(&fake);
        ADD_FAILURE() << "no storage, no failure";
    } catch (const CzelException& e) {
        EXPECT_STREQ("IzelObject::GetStorage", e.what());
        EXPECT_EQ(kFail, e.status);
    }
    // Only a reference may be empty.
    EXPECT_FALSE(checked::GetReference(&fake, 0x20C00007u));
    // The count is back at the test's own single reference, so neither call kept one on the object
    // it was given.
    EXPECT_EQ(1, fake.refs);
}

// Needs no store, because the fake supplies the positive statuses. Each getter must return the
// value and not the status, which is why the fake's 7 and 7.5 differ from the status 1.
TEST(CheckedCallsAnswers, APositiveStatusSucceedsWithTheResult) {
    zelfake::FakeObject fake(1);
    // 1 is not zero but is still a success: a wrapper testing for a status other than 0 would
    // throw here, one testing for a negative status does not.
    fake.status = 1;
    EXPECT_EQ(7u, checked::GetU32(&fake, 0x58C0000Du));
    EXPECT_EQ(7, checked::GetI32(&fake, 0x5AC0000Fu));
    EXPECT_EQ(7.5, checked::GetF64(&fake, 0x68C00017u));
    EXPECT_EQ(1, checked::SetU32(&fake, 0x58C0000Du, 3)) << "a method without result answers its status";
    zelfake::FakeObject other(2);
    fake.reference = &other;
    {
        // The block limits the holder's life. The fake's AddRef takes the count of other from 1 to
        // 2, the holder adds no second one, and leaving the block brings it back to 1.
        const zel::ObjectHolder held = checked::GetReference(&fake, 0x20C00007u);
        EXPECT_EQ(&other, held.get());
        EXPECT_EQ(2, other.refs);
    }
    EXPECT_EQ(1, other.refs);
}

TEST(CheckedCallsAnswers, NoInterfaceIsAFailedCall) {
    try {
        // The null pointer has to be caught before the method is called through it; the caller
        // then sees the same exception type as for a failing store, with 0x80004003 as its status.
        checked::GetU32(nullptr, 0x58C0000Du);
        ADD_FAILURE() << "no failure";
    } catch (const CzelException& e) {
        EXPECT_STREQ("IzelObject::GetU32", e.what());
        EXPECT_EQ(static_cast<std::int32_t>(0x80004003u), e.status);
    }
}

} // namespace
