// The storage plug-in over the storage service stand-in, a fake host and the recording
// configuration interface with a fake list of classes: the entry, the registration of classes in
// the store, saving state, commits and release.
#include "zu/kestro/plugin/zel/PlugInManager.h"

#include "ConfigurationDouble.h"
#include "zu/kestro/config/zel/Class.h"
#include "zu/kestro/config/zel/ConfigurationFixture.h"
#include "zu/kestro/config/zel/Folder.h"
#include "zu/kestro/config/zel/Kestro.h"
#include "zu/kestro/config/zel/Monad.h"
#include "zu/kestro/config/zel/Process.h"
#include "zu/kestro/config/zel/SharedLock.h"
#include "zu/kestro/config/zel/ZELException.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"
#include "zu/kestro/plugin/ISecurity.h"
#include "zu/kestro/plugin/zel/StorageObserver.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zel = zu::kestro::config::zel;
namespace plugin = zu::kestro::plugin;
using plugin::zel::PlugInManager;

namespace {

// The security service as the host offers it, with interface 510 when asked to.
class FakeSecurity : public plugin::ISecurity2, public zu::kestro::IGetInterface {
public:
    // Set to false, getInterface answers null for every id, so the plug-in meets a security
    // service that has no interface 510.
    bool offers2 = true;
    zu::vor::Interface* getInterface(std::uint32_t id) override {
        return id == zu::kestro::k_ISecurity2ID && offers2 ? static_cast<zu::vor::Interface*>(this) : nullptr;
    }
    void subscribe(plugin::ISecurityRx*) override {}
    zu::security::CredentialsPtr getClientUser() override { return {}; }
    zu::security::CredentialsPtr getAlarmUser() override { return {}; }
    void unsubscribe(plugin::ISecurityRx*) override {}
    void setClientUser(const zu::security::CredentialsPtr&) override {}
    void setAlarmUser(const zu::security::CredentialsPtr&) override {}
    const plugin::AuthLibraryHandle& getAuthLibrary() const override { return handle; }
    plugin::AuthLibraryHandle handle = nullptr;
};

// The host as the loader hands it over: interface 210 through its IGetInterface when asked to.
class Host : public zelload::RecordingHost, public zu::kestro::IGetInterface {
public:
    using RecordingHost::RecordingHost;
    // Set to false, the host still exists but answers null for every id, which is how a test makes
    // it a host the plug-in must refuse.
    bool offers210 = true;
    // Set to false, getISecurity gives null. Together with offers2 this gives the two ways
    // security can be absent: no service at all, or a service without the newer interface.
    bool withSecurity = true;
    FakeSecurity security;
    zu::vor::Interface* getInterface(std::uint32_t id) override {
        return id == zu::kestro::k_IPlugInRx2ID && offers210 ? static_cast<zu::vor::Interface*>(this)
                                                             : nullptr;
    }
    plugin::ISecurity* getISecurity() override { return withSecurity ? &security : nullptr; }
};

// The recording configuration with a list of classes of the test's choosing.
class Classes : public zelload::RecordingConfiguration {
public:
    zu::vor::Vector<zu::kestro::config::MonadClassRecord> records;
    const zu::vor::Vector<zu::kestro::config::MonadClassRecord>& getClassInfo() const override {
        return records;
    }
    // Appends a record, so the store should list the classes in the order of the offers. The
    // library path and the two texts are the same for each record; the tests tell classes apart by
    // name, info name and number.
    void offer(const char16_t* name, const char16_t* info, std::uint32_t number) {
        zu::kestro::config::MonadClassRecord r;
        r.className = name;
        r.libraryPath = u"/zu-rt/system/kestrort.out";
        r.info.name = info;
        r.info.textList.push_back(zu::vor::WideString(u"first"));
        r.info.textList.push_back(zu::vor::WideString(u"second"));
        r.info.number = number;
        records.push_back(r);
    }
};

// Ends a plug-in through its own release(), which commits and then deletes the object. A plain
// delete would skip that commit.
struct Released {
    void operator()(plugin::IPlugIn* p) const {
        if (p != nullptr)
            p->release();
    }
};
using PlugInPtr = std::unique_ptr<plugin::IPlugIn, Released>;

// Starts the plug-in on a connection of its own, next to the one the fixture holds. What the tests
// read through config() is therefore what the plug-in has committed, not what it has merely
// written.
class StoragePlugIn : public zelstore::ConfigurationFixture {
protected:
    Classes configuration;
    std::unique_ptr<Host> host;

    // The base fixture comes first because it sets up the store. The host takes a pointer to the
    // configuration, so the two classes are offered before any start can read them.
    void SetUp() override {
        ConfigurationFixture::SetUp();
        configuration.offer(u"Tag", u"Tag class", 2);
        configuration.offer(u"Alarm", u"Alarm class", 7);
        host.reset(new Host(&configuration));
    }
    void TearDown() override {
        host.reset();
        ConfigurationFixture::TearDown();
    }

    // Makes a new plug-in on the current host, or an empty pointer when the entry refuses.
    // Switches on the host must be set before the call, and the result must go before TearDown
    // drops the host.
    PlugInPtr start() { return PlugInPtr(zu_kestro_plugin_zel_GetPlugInInterface(host.get())); }
    // The result of the cast is dereferenced at once, so p must hold a plug-in.
    static PlugInManager& manager(const PlugInPtr& p) { return *dynamic_cast<PlugInManager*>(p.get()); }

    // The Class objects that the store holds committed, by their registered names.
    std::multiset<std::u16string> storedClasses() {
        std::multiset<std::u16string> names;
        for (const ZELGUID& id : c.objects()) {
            zel::Object object = config().getObject(zel::ToGuid(id));
            if (object.getType() == zel::Object::k_Class)
                names.insert(zelstore::U(zel::Class(object).getName()));
        }
        return names;
    }
    // The engine object's class list, by the objects' GUIDs.
    std::set<zu::vor::Guid> listed() {
        std::set<zu::vor::Guid> ids;
        for (const zel::Class& k : config().findKestro().getClasses())
            ids.insert(k.getID());
        return ids;
    }
    std::set<zu::vor::Guid> classIds() {
        std::set<zu::vor::Guid> ids;
        for (const ZELGUID& id : c.objects())
            if (config().getObject(zel::ToGuid(id)).getType() == zel::Object::k_Class)
                ids.insert(zel::ToGuid(id));
        return ids;
    }
};

TEST_F(StoragePlugIn, TheEntryAnswersNullForAHostItCannotServe) {
    // The fixture has opened the store already, so the count is compared with its value before the
    // calls and not with zero.
    const std::uint32_t opens = c.storeOpens();
    EXPECT_EQ(nullptr, zu_kestro_plugin_zel_GetPlugInInterface(nullptr));
    host->offers210 = false;
    EXPECT_EQ(nullptr, start());
    EXPECT_TRUE(host->events.empty());
    EXPECT_EQ(opens, c.storeOpens()) << "nothing is opened for a host that cannot be served";
}

TEST_F(StoragePlugIn, WithoutTheSecurityInterfaceThePlugInIsStillMade) {
    // The first pass has no security service, the second has one that answers null for interface
    // 510. Both must end in an observer with null security, not in a failed start.
    for (const bool withSecurity : {false, true}) {
        host->withSecurity = withSecurity;
        host->security.offers2 = false;
        PlugInPtr p = start();
        ASSERT_NE(nullptr, p) << withSecurity;
        EXPECT_EQ(nullptr, manager(p).getObserver().getSecurity());
    }
    host->security.offers2 = true;
    PlugInPtr p = start();
    // The cast picks the ISecurity2 base of the fake, so that the addresses compared are of the
    // same type.
    EXPECT_EQ(static_cast<plugin::ISecurity2*>(&host->security), manager(p).getObserver().getSecurity());
    EXPECT_TRUE(host->events.empty());
}

TEST_F(StoragePlugIn, AStoreThatRefusesTheConnectionGivesOneErrorEventAndNull) {
    c.configurationAnswer(zeltest::Answer::NoInterface, 0);
    EXPECT_EQ(nullptr, start());
    ASSERT_EQ(1u, host->events.size());
    // find gives 0 only when the text begins with the message, so this is a prefix check. The next
    // line asks for a longer text, which means that a reason follows the prefix.
    EXPECT_EQ(0u, host->events[0].find("2 Unable to load the ZEL configuration plugIn: ")) << host->events[0];
    EXPECT_GT(host->events[0].size(), std::string("2 Unable to load the ZEL configuration plugIn: ").size());
    EXPECT_EQ(1, c.initCount()) << "only the fixture's connection keeps the libraries";
}

TEST_F(StoragePlugIn, AnswersItsNameKindsInterfacesAndRecord) {
    PlugInPtr p = start();
    ASSERT_NE(nullptr, p);
    PlugInManager& m = manager(p);
    EXPECT_EQ(u"ZEL", zelstore::U(p->getName()));
    EXPECT_EQ(plugin::k_ConfigurationPlugIn, p->getType());
    EXPECT_EQ(400u, m.getID());

    zu::vor::Vector<plugin::PlugInType> types;
    // An entry is put in beforehand to show that getTypes appends: the list grows from one to two
    // and the first entry stays where it was.
    types.push_back(plugin::k_RealTimeClientPlugIn);
    m.getTypes(types);
    ASSERT_EQ(2u, types.size());
    EXPECT_EQ(plugin::k_RealTimeClientPlugIn, types[0]);
    EXPECT_EQ(plugin::k_ConfigurationPlugIn, types[1]);

    // One object answers for both plug-in ids. The id of the host's interface gives null, since
    // that one belongs to the other side.
    EXPECT_EQ(static_cast<zu::vor::Interface*>(&m), m.getInterface(zu::kestro::k_IPlugInID));
    EXPECT_EQ(static_cast<zu::vor::Interface*>(&m), m.getInterface(zu::kestro::k_IPlugIn2ID));
    EXPECT_EQ(nullptr, m.getInterface(zu::kestro::k_IPlugInRx2ID));
    // The loader reaches the plug-in's further interfaces through IGetInterface.
    auto* asked = dynamic_cast<zu::kestro::IGetInterface*>(p.get());
    ASSERT_NE(nullptr, asked);
    EXPECT_NE(nullptr,
              dynamic_cast<plugin::IConfigurationPlugIn*>(asked->getInterface(zu::kestro::k_IPlugIn2ID)));

    const zu::kestro::config::ConfigTypeInfo& info = m.getConfigInfo();
    EXPECT_EQ(400u, info.typeId);
    EXPECT_EQ(3u, info.capabilities);
    EXPECT_EQ(400u, info.priority);
    // Nothing is checked afterwards. The call passes by returning, as an exception would fail the
    // test.
    m.preformOperation(1, VarData(u"ignored"));
}

TEST_F(StoragePlugIn, ClassesAreRegisteredOnceFromTheLastStart) {
    {
        // The pointer dies at the end of the block, so the first plug-in is released before its
        // classes are read and before the second start.
        PlugInPtr p = start();
        ASSERT_NE(nullptr, p);
    }
    const std::set<zu::vor::Guid> first = classIds();
    EXPECT_EQ(first, listed());
    {
        PlugInPtr p = start();
        ASSERT_NE(nullptr, p);
    }
    EXPECT_EQ((std::multiset<std::u16string>{u"Alarm", u"Tag"}), storedClasses());
    const std::set<zu::vor::Guid> second = classIds();
    EXPECT_EQ(second, listed());
    // The names are the same after both starts but no GUID is shared, so code must not keep a
    // class's GUID across a restart.
    for (const zu::vor::Guid& id : second)
        EXPECT_EQ(0u, first.count(id)) << "replaced as a whole, not matched";

    // Every field of the record, in the stored Class object.
    const zu::vor::Vector<zel::Class> classes = config().findKestro().getClasses();
    // The list keeps the order of the offers, Tag before Alarm, while the multiset above is sorted
    // by name.
    ASSERT_EQ(2u, classes.size());
    const zel::Class& tag = classes[0];
    EXPECT_EQ(u"Tag", zelstore::U(tag.getName()));
    EXPECT_EQ(u"Tag class", zelstore::U(tag.getInfoName()));
    EXPECT_EQ(2u, tag.getInfoNumber());
    EXPECT_EQ(u"/zu-rt/system/kestrort.out", zelstore::U(tag.getLibraryPath()));
    ASSERT_EQ(2u, tag.getInfoStrings().size());
    EXPECT_EQ(u"second", zelstore::U(tag.getInfoStrings()[1]));
    EXPECT_EQ(u"Alarm", zelstore::U(classes[1].getName()));
    // The first start made the engine object with its project.
    EXPECT_EQ(1u, config().findKestro().getProjects().size());
}

TEST_F(StoragePlugIn, AFailureInTheMiddleOfRegistrationCommitsNoClassAndReleasesTheLock) {
    {
        PlugInPtr p = start();
        ASSERT_NE(nullptr, p);
    }
    const std::set<zu::vor::Guid> before = classIds();
    // The second class's library path (the sixth text written) is refused.
    c.failCall("IzelObject::SetString", 1, ZEL_E_FAIL, 5);
    EXPECT_EQ(nullptr, start());
    ASSERT_EQ(1u, host->events.size());
    EXPECT_EQ(0u, host->events[0].find("2 Unable to load the ZEL configuration plugIn: ")) << host->events[0];
    EXPECT_EQ(before, classIds());
    EXPECT_EQ(before, listed());
    // The temporary takes the lock and gives it back within the statement. It would throw if the
    // failed start still held the lock.
    EXPECT_NO_THROW(zel::SharedLock(config(), 0));
}

TEST_F(StoragePlugIn, SavingStateWritesAMonadsStateAndCommitsNothing) {
    // A process with a folder and a monad, loaded through the plug-in's observer.
    zel::Kestro kestro = config().getKestro();
    zel::Process process = named<zel::Process>(u"P");
    process.setDeployed(true);
    zu::vor::Vector<zel::Process> processes;
    processes.push_back(process);
    kestro.setProcesses(processes);
    zel::Folder folder = named<zel::Folder>(u"F");
    zel::Monad monad = named<zel::Monad>(u"M");
    monad.setClassName(u"Tag");
    for (zel::Node* child : {static_cast<zel::Node*>(&folder), static_cast<zel::Node*>(&monad)})
        child->setParent(process);
    zu::vor::Vector<zel::Node> children;
    children.push_back(folder);
    children.push_back(monad);
    process.setChildren(children);
    config().commit();

    PlugInPtr p = start();
    ASSERT_NE(nullptr, p);
    PlugInManager& m = manager(p);
    // Starting the plug-in gives no ids; loading does. saveState finds its object through the
    // index that this call fills, so it has to come first.
    m.loadInitialConfig();
    // Ids from 1 in load order: the process, the folder, the monad.
    ASSERT_EQ(monad.getID(), m.getObserver().findGuid(3));
    ASSERT_EQ(folder.getID(), m.getObserver().findGuid(2));

    // Id 2 is in the index but names a folder, so the type check refuses it. Id 99 below was never
    // given out, so the lookup itself fails, with another exception type.
    try {
        m.saveState(2, VarData(u"state"));
        ADD_FAILURE() << "a folder has no state";
    } catch (const zu::vor::exception::InvalidOperation2& e) {
        EXPECT_STREQ("Invalid operation: Attempt to save state when zel::Object::getType != k_Monad",
                     e.what());
    }
    try {
        m.saveState(99, VarData(u"state"));
        ADD_FAILURE() << "an unindexed id";
    } catch (const zu::vor::exception::NotFound& e) {
        EXPECT_STREQ("Not found: Storage Key", e.what());
    }

    // The write stays in the plug-in's connection. config() is another client and reads the old
    // state until the commit below.
    m.saveState(3, VarData(u"saved"));
    EXPECT_EQ(u"", zelstore::U(zel::Monad(config().getObject(monad.getID())).getState().toUnicodeString()))
        << "nothing is committed by saving";
    m.commit();
    EXPECT_EQ(u"saved",
              zelstore::U(zel::Monad(config().getObject(monad.getID())).getState().toUnicodeString()));
}

TEST_F(StoragePlugIn, CommitTakesTheLockAndGivesItBackAlsoWhenItFails) {
    PlugInPtr p = start();
    ASSERT_NE(nullptr, p);
    PlugInManager& m = manager(p);
    // The lock is asked for: its question's failure is the commit's.
    c.failCall("IzelSynchronizedConfiguration::CanClientTransact", 1, ZEL_E_FAIL, 0);
    EXPECT_THROW(m.commit(), zel::ZELException);
    // This time the lock is granted and the commit itself fails, so the exception passes through
    // code that holds the lock.
    c.failCall("IzelStorage::Commit", 1, ZEL_E_FAIL, 0);
    EXPECT_THROW(m.commit(), zel::ZELException);
    EXPECT_NO_THROW(zel::SharedLock(config(), 0)) << "the failed commit gave the lock back";
    // The same manager commits normally after two failures, so a failed commit leaves it usable.
    EXPECT_NO_THROW(m.commit());
}

TEST_F(StoragePlugIn, ReleaseDeletesThePlugInWhenItsCommitFails) {
    // A raw pointer, because the test calls release() itself. A PlugInPtr would release the
    // deleted plug-in a second time.
    plugin::IPlugIn* p = zu_kestro_plugin_zel_GetPlugInInterface(host.get());
    ASSERT_NE(nullptr, p);
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    c.failCall("IzelStorage::Commit", 1, ZEL_E_FAIL, 0);
    // The failed commit must not escape from release(): it is reported on the console, and the
    // plug-in is deleted all the same.
    p->release();
    EXPECT_NE(std::string::npos, console.take().find("zu/kestro/plugin/zel/PlugInManager(141)"));
    EXPECT_EQ(1, c.initCount()) << "the plug-in's connection is gone";
}

} // namespace
