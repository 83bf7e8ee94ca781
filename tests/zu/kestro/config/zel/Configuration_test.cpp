// The storage connection: what a storage library that gives no interfaces reports, and that
// nothing stays held or initialised then; the request it makes; its own client; objects by
// GUID; and the engine object, which is created only in a store that holds none.
#include "zu/kestro/config/zel/Configuration.h"

#include "ConfigurationFixture.h"
#include "zu/kestro/config/zel/Kestro.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/ZELAccess.h"
#include "zu/kestro/config/zel/ZELException.h"
#include "zu/vor/Exception.h"

#include <string>

namespace zel = zu::kestro::config::zel;

namespace {

const std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
const std::int32_t kNoInterface = static_cast<std::int32_t>(0x80004002u);

// The base fixture has already opened one connection before each test body runs and checks for
// leftovers after it. Tests either use that connection, drop it first, or open a second one beside
// it.
class StorageConnection : public zelstore::ConfigurationFixture {};

TEST_F(StorageConnection, ALibraryWithoutInterfacesLeavesNothingHeldOrInitialised) {
    // The fixture's own connection goes first; its references and its initialisation would
    // otherwise keep the counters checked below from reaching zero.
    configuration.reset();
    // The fields answer, status and refuseSync set up the library's behaviour; code, text and line
    // are what the exception must then report.
    struct Case {
        const char* what;
        zeltest::Answer answer;
        std::int32_t status;
        bool refuseSync;
        std::int32_t code;
        const char* text;
        std::uint32_t line;
    } cases[] = {
        {"no configuration for this client", zeltest::Answer::Status, static_cast<std::int32_t>(0x80040313u),
         false, static_cast<std::int32_t>(0x8ABC8003u), "Not Found: YOM configuration interface for Kestro.",
         zel::ZELAccess::k_NoInterfaceLine},
        {"a failure", zeltest::Answer::Status, kFail, false, kFail,
         "Failed to get YOM Configuration interface for Kestro: 0x80004005",
         zel::ZELAccess::k_NoConfigurationLine},
        {"success without interface", zeltest::Answer::NoInterface, 0, false, kFail,
         "Failed to get YOM Configuration interface for Kestro: 0x80004005",
         zel::ZELAccess::k_NoConfigurationLine},
        {"no lock interface", zeltest::Answer::Normal, 0, true, kNoInterface,
         "Failed to get YOM Synchronize Interface: 0x80004002", zel::ZELAccess::k_NoSynchronizeLine},
    };
    for (const Case& k : cases) {
        c.configurationAnswer(k.answer, k.status);
        c.refuseInterface(IID_IzelSynchronizedConfiguration, k.refuseSync);
        try {
            // A constructor that throws gets no destructor call for its object, so everything
            // acquired up to that point has to be given back during the construction itself.
            zel::Configuration failed;
            ADD_FAILURE() << k.what << ": constructed";
        } catch (const zu::vor::exception::Exception& e) {
            EXPECT_EQ(k.code, e.getErrorCode()) << k.what;
            EXPECT_STREQ(k.text, e.what()) << k.what;
            EXPECT_STREQ("zu/kestro/config/zel/ZELAccess", e.file) << k.what;
            EXPECT_EQ(k.line, e.line) << k.what;
            // The exception type depends on the case. In the first, 0x80040313 is reported as
            // 0x8ABC8003, which matches neither constant, so it must not be a ZELException; the
            // other three must be one.
            EXPECT_EQ(k.code == kFail || k.code == kNoInterface,
                      dynamic_cast<const zel::ZELException*>(&e) != nullptr)
                << k.what;
        }
        // Checked after the handler, once the exception is gone too. In the lock interface case
        // the storage had already been obtained, so this is where a missed release would show.
        EXPECT_EQ(0u, c.liveReferences()) << k.what << ": the storage is still held";
        EXPECT_EQ(0, c.initCount()) << k.what << ": the libraries are still initialised";
        c.configurationAnswer(zeltest::Answer::Normal, 0);
        c.refuseInterface(IID_IzelSynchronizedConfiguration, false);
    }
}

// The request looked at here was made when the fixture constructed its connection; the test itself
// asks for nothing.
TEST_F(StorageConnection, AsksWithTheFixedRequestAndHoldsBothInterfaces) {
    const zeltest::Request r = c.lastRequest();
    ASSERT_TRUE(r.seen);
    EXPECT_EQ(0x22u, r.flags) << "no name is given";
    EXPECT_EQ(u"", r.name);
    EXPECT_EQ(0x1840u, r.value);
    EXPECT_EQ(u"ZU Lumet", r.group);
    EXPECT_TRUE(r.reservedZero);
    EXPECT_NE(nullptr, config().getStorage());
    EXPECT_NE(nullptr, config().getSynchronized());
    // One open connection counts as one initialisation, which the fixture expects to be undone at
    // the end.
    EXPECT_EQ(1, c.initCount());
}

TEST_F(StorageConnection, TellsItsOwnClientAndAsksForItOnce) {
    // Reads the client GUID straight from the storage, so the expected value does not come from
    // the method under test.
    void* raw = nullptr;
    ASSERT_EQ(0, config().getStorage()->QueryInterface(IID_IzelConfiguration3, &raw));
    IzelConfiguration3* configuration3 = static_cast<IzelConfiguration3*>(raw);
    ZELGUID own{};
    ASSERT_EQ(0, configuration3->GetClientID(&own));
    // Held as a raw pointer, so it is released by hand; the fixture fails the test if any
    // reference is left.
    configuration3->Release();
    ZELGUID foreignId{};
    // The second client is wanted only for its GUID, a real one that belongs to somebody else, so
    // its storage is released at once.
    IzelStorage* other = c.newClient(&foreignId);
    ASSERT_NE(nullptr, other);
    other->Release();

    // This first question fetches the connection's own GUID and keeps it.
    EXPECT_TRUE(config().isOwnClient(zel::ToGuid(own)));
    // From here on the interface cannot be had, so the next three answers can only come from the
    // kept GUID. Asking again would throw.
    c.refuseInterface(IID_IzelConfiguration3, true);
    EXPECT_FALSE(config().isOwnClient(zel::ToGuid(foreignId))) << "asked again";
    EXPECT_FALSE(config().isOwnClient(zu::vor::Guid()));
    EXPECT_TRUE(config().isOwnClient(zel::ToGuid(own)));

    // A fresh connection has not asked for its GUID yet, so the refusal that the first one no
    // longer notices must surface here.
    zel::Configuration second;
    try {
        second.isOwnClient(zel::ToGuid(own));
        ADD_FAILURE() << "a refused interface was not reported";
    } catch (const zel::ZELException& e) {
        EXPECT_STREQ("Failed to get IzelConfiguration3 interface.: 0x80004002", e.what());
        EXPECT_EQ(kNoInterface, e.getErrorCode());
        EXPECT_STREQ("zu/kestro/config/zel/Configuration", e.file);
        EXPECT_EQ(zel::Configuration::k_NoConfiguration3Line, e.line);
    }
    c.refuseInterface(IID_IzelConfiguration3, false);
    // The interface is available again, but now reading the GUID fails. That failure must not
    // leave an empty GUID behind as if it had been read.
    c.failCall("IzelConfiguration3::GetClientID", 1, kFail, 0);
    EXPECT_THROW(second.isOwnClient(zel::ToGuid(own)), zel::ZELException) << "an unread GUID was taken";
    // A proper answer after two failures shows that the connection asks again instead of
    // remembering the failure.
    EXPECT_FALSE(second.isOwnClient(zel::ToGuid(foreignId)));
}

// Covers the null GUID, a stored object, an unknown GUID and a failing commit. The null GUID is
// refused with NotFound2 from Configuration, while the unknown one ends in a ZELException.
TEST_F(StorageConnection, FindsObjectsByGuid) {
    try {
        config().getObject(zu::vor::Guid());
        ADD_FAILURE() << "the null Guid was looked up";
    } catch (const zu::vor::exception::NotFound2& e) {
        EXPECT_STREQ("Not found: Storage Key", e.what());
        EXPECT_STREQ("zu/kestro/config/zel/Configuration", e.file);
        EXPECT_EQ(zel::Configuration::k_NullKeyLine, e.line);
    }
    // Written directly into the store under a chosen GUID, so the type found below has to follow
    // from the stored class GUID.
    const zu::vor::Guid id = made(0x51, zel::KstFolderID);
    EXPECT_EQ(id, config().getObject(id).getID());
    EXPECT_EQ(zel::Object::k_Folder, config().getObject(id).getType());
    EXPECT_THROW(config().getObject(zel::ToGuid(zeltest::guid(0x52))), zel::ZELException);

    c.failCall("IzelStorage::Commit", 1, kFail, 0);
    try {
        config().commit();
        ADD_FAILURE() << "a failed commit was not reported";
    } catch (const zel::ZELException& e) {
        EXPECT_EQ(kFail, e.getErrorCode());
        EXPECT_EQ(zel::Configuration::k_CommitLine, e.line);
    }
}

// Contrasts the two lookups: findKestro only searches and throws on an empty store, while
// getKestro creates the engine object together with its project.
TEST_F(StorageConnection, AnEmptyStoreGetsOneEngineObjectWithItsDefaultProject) {
    try {
        config().findKestro();
        ADD_FAILURE() << "an empty store had an engine object";
    } catch (const zel::ZELKestroObjNotFound& e) {
        EXPECT_EQ(zel::Configuration::k_NoKestroLine, e.line);
    }

    const zu::vor::Guid id = config().getKestro().getID();
    // Committed: the store itself holds both objects.
    ASSERT_EQ(2u, c.objects().size());
    // The engine object is listed first; the project is then reached through the engine object's
    // reference list, which proves the link as well as the object.
    EXPECT_EQ(id, zel::ToGuid(c.objects()[0]));
    const zeltest::Value projects = stored(id, zel::property::k_KestroProjects);
    ASSERT_EQ(1u, projects.refs.size());
    const zu::vor::Guid project = zel::ToGuid(projects.refs[0]);
    EXPECT_EQ(u"Default", stored(project, zel::property::k_ProjectName).text);
    EXPECT_EQ(1, stored(project, zel::property::k_ProjectActive).i32);
    EXPECT_EQ(zel::ToZelGuid(zel::KstProjectID), stored(project, zel::property::k_ClassId).guid);

    // Asked again on the same connection and then on a new one, getKestro must find the stored
    // object; the count of two afterwards rules out another creation.
    EXPECT_EQ(id, config().getKestro().getID());
    {
        zel::Configuration second;
        EXPECT_EQ(id, second.getKestro().getID());
    }
    EXPECT_EQ(2u, c.objects().size()) << "a second engine object was written";
}

// The first object gets the larger number, 0x90 against 0x10, so choosing by the smallest GUID
// instead of by order of creation would fail.
TEST_F(StorageConnection, OfTwoEngineObjectsTheFirstCreatedIsUsed) {
    const zu::vor::Guid first = made(0x90, zel::KstKestroID);
    made(0x10, zel::KstKestroID);
    EXPECT_EQ(first, config().getKestro().getID());
    EXPECT_EQ(2u, c.objects().size());
}

// A failed search must not be taken for an empty result, because getKestro would then write a
// second engine object into a store that may already hold one.
TEST_F(StorageConnection, AFailedLookupIsPassedOnAndCreatesNothing) {
    for (const char* method : {"IzelStorage::CreateObjectQuery", "IzelStorage::EnumObjects",
                               "IzelEnumID::Next", "IzelStorage::GetObject"}) {
        // GetObject is reached only when the enumeration yields a GUID, so this round needs an
        // engine object in the store. It has to stay the last round, since the others expect an
        // empty store.
        if (std::string(method) == "IzelStorage::GetObject")
            made(0x77, zel::KstKestroID);
        c.failCall(method, 1, kFail, 0);
        try {
            config().getKestro();
            ADD_FAILURE() << method << ": the failure was not passed on";
        } catch (const zel::ZELException& e) {
            EXPECT_STREQ("A CzelException was encountered (0x80004005)", e.what()) << method;
            EXPECT_STREQ("zu/kestro/config/zel/Configuration", e.file) << method;
            EXPECT_EQ(zel::Configuration::k_FindKestroLine, e.line) << method;
        }
        // Objects are counted as committed, so this commit brings to light anything that was
        // created but still pending. One object is expected in the last round, the one made above,
        // and none before.
        config().commit();
        EXPECT_EQ(std::string(method) == "IzelStorage::GetObject" ? 1u : 0u, c.objects().size())
            << method << ": an engine object was created";
    }
}

} // namespace
