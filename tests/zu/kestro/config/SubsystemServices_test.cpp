// What the configuration subsystem offers plug-ins and monads beside the tree itself: its
// interfaces by id, the host's values, the security service's users, saving and committing
// monad state, the start with the configuration plug-ins, and the order in which it ends.
#include "SubsystemFakes.h"

#include "support/ExpectSlots.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/IConnection.h"
#include "zu/kestro/IPortOverlord.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/MonadLoader.h"
#include "zu/kestro/config/ObjectIndex.h"
#include "zu/kestro/main/PlugInLoaderTest.h"
#include "zu/kestro/plugin/IRealTimeClientPlugIn.h"
#include "zu/security/ACL.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {
namespace {

using main::PlugInLoader;
using main::PlugInLoaderTestAccess;
using testsupport::ExpectSlots;
using testsupport::VirtualSlot;
using zu::security::CredentialsPtr;
using zu::vor::WendoURL;

// Records loadSystemProcess, which the start reaches through the object's own table.
class RecordingSubsystem : public Subsystem {
public:
    // There is no port module in these tests, hence the null second argument. The log is held by
    // reference and has to outlive the subsystem.
    RecordingSubsystem(plugin::IPlugInRx* host, Log& log) : Subsystem(host, nullptr), log(log) {}
    // Takes the place of the real operation: it keeps the arguments and makes no process, so tests
    // that use this class start with a tree free of "System".
    void loadSystemProcess(const VarData& classConfigurations, const zu::security::ACL& acl,
                           std::uint32_t configType) override {
        log.push_back("loadSystemProcess");
        classes = classConfigurations;
        // The list is copied because the reference need not outlast the call. A null pointer here
        // also tells that the operation was never reached.
        this->acl.reset(new zu::security::ACL(acl));
        type = configType;
    }
    Log& log;
    VarData classes;
    std::unique_ptr<zu::security::ACL> acl;
    // Starts at a value other than the 0xFFFFFFFF that the start passes, so the test can tell that
    // the argument arrived.
    std::uint32_t type = 0;
};

// Shared ground for the tests. Members are destroyed in reverse order, so the subsystem goes
// before the loader, plug-ins, log and host that it uses; keep it declared last.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Nodes left over from an earlier test would spoil the counts, so the test body is not run
        // on top of them.
        ASSERT_EQ(0, LiveTreeNodes());
        loader = PlugInLoaderTestAccess::makeEmpty();
    }
    void TearDown() override {
        // The subsystem has to end first, since it holds nodes, observers and credentials that the
        // counts below would still find.
        subsystem.reset();
        EXPECT_EQ(0, LiveTreeNodes());
        EXPECT_EQ(0, LiveObserverNodes());
        EXPECT_EQ(0, FakeCredentials::live());
    }

    // A subsystem on the host with the loader stored (no configuration plug-in makes "System":
    // the recording subsystem keeps the start from making it).
    RecordingSubsystem& start() {
        subsystem.reset(new RecordingSubsystem(&host, log));
        subsystem->loadConfiguration(loader.get());
        // Drops the entries of the start itself, such as "C load" and "loadSystemProcess", so a
        // test sees only what it causes afterwards.
        log.clear();
        return *subsystem;
    }

    // To be called before start(), which hands the loader over and lets each plug-in load. The
    // loader gets a bare pointer while plugIns keeps ownership; since the vector stores
    // unique_ptrs, the returned reference stays valid when it grows.
    FakeConfigurationPlugIn& addPlugIn(const std::string& name, std::uint32_t type,
                                       std::uint32_t capabilities) {
        plugIns.emplace_back(new FakeConfigurationPlugIn(log, name, type, capabilities));
        PlugInLoaderTestAccess::enterConfiguration(*loader, type, plugIns.back().get());
        return *plugIns.back();
    }

    // Makes a node with the given body below parent. The local handle ends with the function, so
    // the returned pointer is good only while something else, such as the tree, keeps the node.
    Node* configure(Node* parent, const char16_t* name, NodeBody* body) {
        NodeHandle made(new Node(name, subsystem.get(), parent));
        made->setBody(body, 400);
        return made.get();
    }

    FakeHost host;
    Log log;
    std::vector<std::unique_ptr<FakeConfigurationPlugIn>> plugIns;
    std::unique_ptr<PlugInLoader> loader;
    std::unique_ptr<RecordingSubsystem> subsystem;
};

// Destructors take two slots each and have no member pointer: they show as gaps.
TEST(SubsystemContract, SlotOrder) {
    // The cast spells out the whole signature, so a changed parameter list stops the build while a
    // moved method fails the slot check.
    ExpectSlots(
        "IConnect",
        {{"newConnection",
          VirtualSlot(static_cast<IConnection* (IConnect::*)(IDataItem*, StreamDataType, std::uint32_t,
                                                             const WendoURL&, const WendoURL&, bool)>(
              &IConnect::newConnection)),
          0},
         {"getEffectiveACL", VirtualSlot(&IConnect::getEffectiveACL), 1}});
    // This overload has one more integer before the bool. It comes at slot 2, straight after the
    // two slots of IConnect, so callers of the older interface keep their table.
    ExpectSlots(
        "IConnect2",
        {{"newConnection",
          VirtualSlot(
              static_cast<IConnection* (IConnect2::*)(IDataItem*, StreamDataType, std::uint32_t,
                                                      const WendoURL&, const WendoURL&, std::uint32_t, bool)>(
                  &IConnect2::newConnection)),
          2}});
    ExpectSlots("IConnection",
                {{"connectInput", VirtualSlot(&IConnection::connectInput), 0},
                 {"disconnectInput", VirtualSlot(&IConnection::disconnectInput), 1},
                 {"connectOutput", VirtualSlot(&IConnection::connectOutput), 2},
                 {"connectRequestOutput", VirtualSlot(&IConnection::connectRequestOutput), 3},
                 {"disconnectOutput", VirtualSlot(&IConnection::disconnectOutput), 4},
                 {"getSlaveStreamProperties", VirtualSlot(&IConnection::getSlaveStreamProperties), 5},
                 {"doesSlaveExist", VirtualSlot(&IConnection::doesSlaveExist), 6},
                 {"getSlaveOutputStreamTypes", VirtualSlot(&IConnection::getSlaveOutputStreamTypes), 7},
                 {"release", VirtualSlot(&IConnection::release), 8},
                 {"createTag", VirtualSlot(&IConnection::createTag), 9}});
    ExpectSlots("IProcess", {{"getLoggingDatabase", VirtualSlot(&plugin::IProcess::getLoggingDatabase), 0},
                             {"getAlarmDatabase", VirtualSlot(&plugin::IProcess::getAlarmDatabase), 1}});
    ExpectSlots("ISecurity", {{"subscribe", VirtualSlot(&plugin::ISecurity::subscribe), 0},
                              {"getClientUser", VirtualSlot(&plugin::ISecurity::getClientUser), 1},
                              {"getAlarmUser", VirtualSlot(&plugin::ISecurity::getAlarmUser), 2},
                              {"unsubscribe", VirtualSlot(&plugin::ISecurity::unsubscribe), 3}});
    // The setters start at 2 although ISecurity already uses slots 0 to 3, so these numbers do not
    // continue that table as IConnect2 continues IConnect.
    ExpectSlots("ISecurity2", {{"setClientUser", VirtualSlot(&plugin::ISecurity2::setClientUser), 2},
                               {"setAlarmUser", VirtualSlot(&plugin::ISecurity2::setAlarmUser), 3},
                               {"getAuthLibrary", VirtualSlot(&plugin::ISecurity2::getAuthLibrary), 4}});
    ExpectSlots("ISecurityRx",
                {{"clientUserChanged", VirtualSlot(&plugin::ISecurityRx::clientUserChanged), 0},
                 {"alarmUserChanged", VirtualSlot(&plugin::ISecurityRx::alarmUserChanged), 1}});
    // Slots 5 and 6 are not listed. They belong to reserved1 and reserved2, which hold the place
    // between getFlags and getData; without them getData would move from 7 to 5.
    ExpectSlots("ICredentials", {{"addRef", VirtualSlot(&zu::security::ICredentials::addRef), 0},
                                 {"release", VirtualSlot(&zu::security::ICredentials::release), 1},
                                 {"getName", VirtualSlot(&zu::security::ICredentials::getName), 2},
                                 {"getId", VirtualSlot(&zu::security::ICredentials::getId), 3},
                                 {"getFlags", VirtualSlot(&zu::security::ICredentials::getFlags), 4},
                                 {"getData", VirtualSlot(&zu::security::ICredentials::getData), 7},
                                 {"getKind", VirtualSlot(&zu::security::ICredentials::getKind), 8},
                                 {"getType", VirtualSlot(&zu::security::ICredentials::getType), 9}});
    ExpectSlots("IPortOverlord", {{"getPortFactory", VirtualSlot(&IPortOverlord::getPortFactory), 0},
                                  {"release", VirtualSlot(&IPortOverlord::release), 1}});
    // A sample of the slots is enough to notice an insertion: a method added ahead of removeObject
    // would move it from 19 to 20 and loadSystemProcess from 28 to 29.
    ExpectSlots("IConfiguration",
                {{"getClassInfo", VirtualSlot(&IConfiguration::getClassInfo), 2},
                 {"beginUpdates", VirtualSlot(&IConfiguration::beginUpdates), 3},
                 {"endUpdates", VirtualSlot(&IConfiguration::endUpdates), 4},
                 {"newProcess", VirtualSlot(&IConfiguration::newProcess), 5},
                 {"removeObject", VirtualSlot(&IConfiguration::removeObject), 19},
                 {"loadSystemProcess", VirtualSlot(&IConfiguration::loadSystemProcess), 28}});
    // The newer interface goes on where IConfiguration ends, so its method follows
    // loadSystemProcess at 28.
    ExpectSlots("IConfiguration2", {{"newProcess2", VirtualSlot(&IConfiguration2::newProcess2), 29}});
    // The subsystem's own table: the first interface's slots, then every operation the class
    // declares, the two of no interface among them.
    ExpectSlots("Subsystem", {{"getRootItem", VirtualSlot(&Subsystem::getRootItem), 7},
                              {"doNewProcess", VirtualSlot(&Subsystem::doNewProcess), 48}});
}

TEST_F(ServicesTest, InterfacesById) {
    subsystem.reset(new RecordingSubsystem(nullptr, log));
    Subsystem* s = subsystem.get();
    // Each expected pointer is reached through its own interface, because with several bases the
    // address of a base can differ from that of the whole object.
    zu::vor::Interface* connect = static_cast<IConnect2*>(s);
    zu::vor::Interface* security = static_cast<plugin::ISecurity2*>(s);
    zu::vor::Interface* configuration = static_cast<IConfiguration2*>(s);
    // Each interface answers to two ids with one pointer, for example 600 and 601. Neighbours such
    // as 602 and 1001 get null, so ids are matched exactly and not by range.
    const struct {
        std::uint32_t id;
        zu::vor::Interface* expected;
    } cases[] = {{500, security},       {510, security},       {600, connect}, {601, connect},
                 {1000, configuration}, {1010, configuration}, {0, nullptr},   {200, nullptr},
                 {1001, nullptr},       {602, nullptr}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, s->getInterface(c.id)) << c.id;
    }
    // The way back from the interface must lead to the same whole object, not merely to something
    // of the right type.
    EXPECT_EQ(s, dynamic_cast<Subsystem*>(s->getInterface(k_IConfiguration2ID)));
}

TEST_F(ServicesTest, HostValuesAndThePortFactory) {
    {
        // With neither host nor port module, every question has to be answered with null or zero
        // instead of reaching through a null pointer.
        Subsystem bare(nullptr, nullptr);
        EXPECT_EQ(nullptr, bare.getQueueFactory());
        EXPECT_EQ(0u, bare.getQueueID());
        EXPECT_EQ(nullptr, bare.getTimerQueue());
        EXPECT_EQ(nullptr, bare.getAlarmSystemInterface());
        EXPECT_EQ(nullptr, bare.getPortFactoryInterface());
        EXPECT_EQ(nullptr, bare.getHostInterface(77));
        // There is nothing to compare here; the call only has to return without a host to pass the
        // event to.
        bare.reportSystemEvent(zu::vor::osdep::EventLogger::Error, u"nobody hears it");
        EXPECT_EQ(nullptr, bare.getClientPlugIn(0));
    }
    InterfaceHost withInterfaces;
    Overlord overlord;
    {
        // The host and the port module are declared outside this block, so they outlive the
        // subsystem that keeps pointers to them.
        Subsystem hosted(&withInterfaces, &overlord);
        EXPECT_EQ(withInterfaces.queueFactory, hosted.getQueueFactory());
        EXPECT_EQ(17u, hosted.getQueueID());
        EXPECT_EQ(&withInterfaces.timerQueue, hosted.getTimerQueue());
        EXPECT_EQ(withInterfaces.alarmSystem, hosted.getAlarmSystemInterface());
        EXPECT_EQ(0, overlord.asked) << "the factory is asked for when it is wanted";
        EXPECT_EQ(reinterpret_cast<IPortFactory*>(0x3000), hosted.getPortFactoryInterface());
        EXPECT_EQ(1, overlord.asked);
        EXPECT_EQ(static_cast<IGetInterface*>(&withInterfaces),
                  dynamic_cast<IGetInterface*>(hosted.getHostInterface(77)));
        EXPECT_EQ(nullptr, hosted.getHostInterface(78));
        // Both ids reached the host, the unanswered 78 too: the subsystem passes the question on
        // and does not filter it.
        EXPECT_EQ((std::vector<std::uint32_t>{77, 78}), withInterfaces.asked);
        hosted.reportSystemEvent(zu::vor::osdep::EventLogger::Warning, u"heard");
        ASSERT_EQ(1u, withInterfaces.events.size());
        EXPECT_EQ(zu::vor::osdep::EventLogger::Warning, withInterfaces.events[0].type);
        EXPECT_EQ("heard", withInterfaces.events[0].text);
    }
    // A host without further interfaces answers none.
    Subsystem plain(&host, nullptr);
    EXPECT_EQ(nullptr, plain.getHostInterface(77));
}

TEST_F(ServicesTest, TheMonadClassesAreLoadedAtConstruction) {
    // Neither a host nor loadConfiguration is involved, so whatever is found below was put there
    // by the constructor.
    subsystem.reset(new RecordingSubsystem(nullptr, log));
    ASSERT_NE(nullptr, subsystem->getMonadLoader());
    // The class is recorded as "Tag" and found as "tag", so the lookup ignores case.
    EXPECT_NE(nullptr, subsystem->getMonadLoader()->findClass(u"tag"));
    const zu::vor::Vector<MonadClassRecord>& records = subsystem->getClassInfo();
    ASSERT_EQ(1u, records.size()) << "the built-in classes only";
    EXPECT_EQ("Tag", Text(records[0].className));
    // Equal addresses show that the second call returns the same list and does not build another.
    EXPECT_EQ(&records, &subsystem->getClassInfo()) << "built once";
}

TEST_F(ServicesTest, UsersChangeOnlyForCredentialsThatAreNotTheSame) {
    const zu::vor::Guid other(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    // The base for the cases below: kind 0, flags 5, type 1, then name, id and data. Each unequal
    // case changes a single field, so a failure points at the comparison that is missing.
    const FakeCredentials::Fields held{0, 5, 1, u"Operator", zu::vor::Guid(), {1, 2, 3}};
    struct Case {
        const char* what;
        FakeCredentials::Fields fresh;
        bool same;
    };
    const Case cases[] = {
        {"every field equal", held, true},
        {"the name in other case", {0, 5, 1, u"OPERATOR", zu::vor::Guid(), {1, 2, 3}}, true},
        {"another name", {0, 5, 1, u"Operater", zu::vor::Guid(), {1, 2, 3}}, false},
        {"another type", {0, 5, 2, u"Operator", zu::vor::Guid(), {1, 2, 3}}, false},
        {"another id", {0, 5, 1, u"Operator", other, {1, 2, 3}}, false},
        {"other data bytes", {0, 5, 1, u"Operator", zu::vor::Guid(), {1, 2, 4}}, false},
        {"shorter data", {0, 5, 1, u"Operator", zu::vor::Guid(), {1, 2}}, false},
        {"other flags", {0, 6, 1, u"Operator", zu::vor::Guid(), {1, 2, 3}}, false},
        {"another kind", {3, 5, 1, u"Operator", zu::vor::Guid(), {1, 2, 3}}, false},
    };
    // Credentials of a kind other than 0 compare by kind and flags alone.
    const FakeCredentials::Fields kindHeld{3, 5, 1, u"Operator", zu::vor::Guid(), {1}};
    // The first case differs in type, name, id and data and still counts as the same, since kind 3
    // and flags 5 agree. The other two change only flags or only kind among the fields that count.
    const Case kindCases[] = {
        {"kind and flags equal, the rest other", {3, 5, 9, u"Someone", other, {7, 7}}, true},
        {"kind equal, flags other", {3, 6, 1, u"Operator", zu::vor::Guid(), {1}}, false},
        {"kind 0 against kind 3", {0, 5, 1, u"Operator", zu::vor::Guid(), {1}}, false},
    };
    subsystem.reset(new RecordingSubsystem(nullptr, log));
    FakeReceiver a(log, "a"), b(log, "b");
    // Receivers are told in pointer order.
    FakeReceiver* first = &a < &b ? &a : &b;
    FakeReceiver* second = &a < &b ? &b : &a;
    const std::string firstName = first == &a ? "a" : "b";
    const std::string secondName = first == &a ? "b" : "a";
    // Subscribed in the reverse of the expected order, and one of them twice. The single entry per
    // receiver below shows that order comes from the pointers and that a repeated subscription
    // counts once.
    subsystem->subscribe(second);
    subsystem->subscribe(first);
    subsystem->subscribe(first);
    EXPECT_TRUE(log.empty()) << "subscribing calls nobody";

    // Puts start in place, then offers the fresh credentials and checks whether the receivers were
    // told and which object is now held.
    auto run = [&](const FakeCredentials::Fields& start, const Case& c) {
        SCOPED_TRACE(c.what);
        subsystem->setAlarmUser(FakeCredentials::make(start));
        // Setting the start may or may not have told the receivers, depending on what the case
        // before left behind, so its entries are dropped.
        log.clear();
        CredentialsPtr fresh = FakeCredentials::make(c.fresh);
        subsystem->setAlarmUser(fresh);
        if (c.same) {
            EXPECT_TRUE(log.empty());
            // Comparing the pointers shows that equal credentials do not replace the held object,
            // which an empty log alone would not prove.
            EXPECT_NE(fresh.get(), subsystem->getAlarmUser().get()) << "the held ones stay";
        } else {
            const std::string name = Text(zu::vor::WideString(c.fresh.name));
            // For "another name" with a at the lower address this expects "a alarm Operater" and
            // then "b alarm Operater".
            EXPECT_EQ((Log{firstName + " alarm " + name, secondName + " alarm " + name}), log);
            EXPECT_EQ(fresh.get(), subsystem->getAlarmUser().get());
        }
        EXPECT_EQ(nullptr, subsystem->getClientUser().get()) << "the other user is apart";
    };
    for (const Case& c : cases) {
        run(held, c);
    }
    // The last case above leaves credentials of kind 3 and flags 5, so the first start here counts
    // as the same and is not stored. That does no harm to the test, as only kind and flags matter
    // from here on.
    for (const Case& c : kindCases) {
        run(kindHeld, c);
    }

    // Null is the same only as null.
    log.clear();
    // Null replaced by null is no change, so nobody is told.
    subsystem->setClientUser(CredentialsPtr());
    EXPECT_TRUE(log.empty()) << "no client user was held";
    subsystem->setClientUser(FakeCredentials::make(held));
    subsystem->setClientUser(CredentialsPtr());
    EXPECT_EQ((Log{firstName + " client Operator", secondName + " client Operator",
                   firstName + " client null", secondName + " client null"}),
              log);

    // A receiver unsubscribed by one told before it is not told.
    log.clear();
    // Unsubscribing in the middle of a round must take effect at once. A round that ran over a
    // copy of the receivers, without checking again, would still call the second one.
    first->onChange = [&] { subsystem->unsubscribe(second); };
    subsystem->setClientUser(FakeCredentials::make(held));
    EXPECT_EQ((Log{firstName + " client Operator"}), log);
    first->onChange = nullptr;
    // Both receivers are locals, while the subsystem lives until TearDown and still holds an alarm
    // user to drop, so neither may stay subscribed. The second call checks that removing an absent
    // receiver changes nothing.
    subsystem->unsubscribe(first);
    subsystem->unsubscribe(first);
    log.clear();
    // This is a real change, from held credentials to null; the log stays empty because nobody is
    // subscribed any more.
    subsystem->setClientUser(CredentialsPtr());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(nullptr, subsystem->getAuthLibrary());
}

TEST_F(ServicesTest, SavedStateIsCommittedOnceByTheEndOfUpdates) {
    const std::uint32_t commits = FreshType();
    const std::uint32_t savesOnly = FreshType();
    addPlugIn("C", commits, k_ConfigCapabilitySavesState | k_ConfigCapabilityCommits);
    addPlugIn("S", savesOnly, k_ConfigCapabilitySavesState);
    start();

    // Opening and closing an update is not enough for a commit; only a save marks the type as
    // dirty.
    subsystem->beginUpdates(commits);
    subsystem->endUpdates(commits);
    EXPECT_TRUE(log.empty()) << "nothing saved, nothing committed";
    // No beginUpdates goes before this save. The first endUpdates commits and clears the mark, so
    // the second finds nothing to do.
    subsystem->saveState(12, VarData(), commits);
    subsystem->endUpdates(commits);
    subsystem->endUpdates(commits);
    EXPECT_EQ((Log{"C save 12", "C commit"}), log);

    log.clear();
    // The save reaches the plug-in, but neither way of committing does, because its capabilities
    // lack k_ConfigCapabilityCommits.
    subsystem->saveState(13, VarData(), savesOnly);
    subsystem->endUpdates(savesOnly);
    subsystem->commitIfDirty(savesOnly);
    EXPECT_EQ((Log{"S save 13"}), log) << "a type without the commit capability is never committed";

    log.clear();
    // Here commitIfDirty does the work without any endUpdates, and the repeated call shows that it
    // clears the mark as well.
    subsystem->saveState(14, VarData(), commits);
    subsystem->commitIfDirty(commits);
    subsystem->commitIfDirty(commits);
    EXPECT_EQ((Log{"C save 14", "C commit"}), log);
    EXPECT_TRUE(host.events.empty());
}

TEST_F(ServicesTest, ACommitThatFailsIsReportedAndNotThrown) {
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    const std::uint32_t failing = FreshType();
    // No plug-in is made for this id, so it is not registered and leads to the NotFound2 below.
    const std::uint32_t missing = FreshType();
    // Only the commit capability is declared, yet "F save 2" is expected further down: the save
    // call does not depend on k_ConfigCapabilitySavesState.
    FakeConfigurationPlugIn& plugIn = addPlugIn("F", failing, k_ConfigCapabilityCommits);
    start();

    // No plug-in of the type: saving throws, committing reports.
    try {
        // A save that cannot be stored must reach the caller as an exception; ADD_FAILURE runs
        // only if it did not.
        subsystem->saveState(1, VarData(), missing);
        ADD_FAILURE() << "saveState without a plug-in of the type";
    } catch (const zu::vor::exception::NotFound2& e) {
        EXPECT_STREQ("Not found: The configuration type is not registered with ConfigTypeInfo", e.what());
    }
    // The same missing type raises the same error inside commit, which catches it and sends the
    // host a fixed text followed by the error's own.
    subsystem->commit(missing);
    ASSERT_EQ(1u, host.events.size());
    EXPECT_EQ(zu::vor::osdep::EventLogger::Error, host.events[0].type);
    EXPECT_EQ(
        "Failed to commit writes to the configuration database: Not found: The configuration type is not "
        "registered with ConfigTypeInfo",
        host.events[0].text);
    EXPECT_NE(std::string::npos, console.take().find("zu/kestro/config/Subsystem("));

    // A member of the family from the plug-in is reported the same way.
    plugIn.onCommit = [] { throw zu::vor::exception::InvalidOperation2("store locked"); };
    subsystem->saveState(2, VarData(), failing);
    EXPECT_NO_THROW(subsystem->endUpdates(failing));
    ASSERT_EQ(2u, host.events.size());
    EXPECT_EQ("Failed to commit writes to the configuration database: Invalid operation: store locked",
              host.events[1].text);
    EXPECT_NE(std::string::npos, console.take().find("zu/kestro/config/Subsystem("));
    // The failed commit is not tried again: the log keeps a single "F commit" until something new
    // is saved.
    subsystem->endUpdates(failing);
    EXPECT_EQ((Log{"F save 2", "F commit"}), log) << "the dirty flag went before the attempt";

    // Anything else passes on.
    plugIn.onCommit = [] { throw std::runtime_error("not ours"); };
    // A direct commit does not ask whether anything was saved: nothing is marked here, and the
    // plug-in is still called. Its std::runtime_error is outside the caught family, so it passes
    // through and adds no event.
    EXPECT_THROW(subsystem->commit(failing), std::runtime_error);
    EXPECT_EQ(2u, host.events.size());
    // The hook is taken out before the subsystem ends in TearDown, so that it cannot throw there.
    plugIn.onCommit = nullptr;
}

TEST_F(ServicesTest, WithoutLoaderNothingIsSavedOrCommitted) {
    const std::uint32_t type = FreshType();
    addPlugIn("C", type, k_ConfigCapabilitySavesState | k_ConfigCapabilityCommits);
    // Built without start(), so loadConfiguration is never called and the subsystem knows no
    // loader, although the plug-in is entered in one.
    subsystem.reset(new RecordingSubsystem(&host, log));
    subsystem->saveState(1, VarData(), type);
    // This type was never registered. With a loader stored such a save throws; without one it
    // returns before the type is looked up.
    subsystem->saveState(1, VarData(), FreshType());
    subsystem->commit(type);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(host.events.empty());
}

TEST_F(ServicesTest, StartLoadsThePlugInsInIdOrderThenTheSystemProcess) {
    const std::uint32_t high = FreshType();
    // If high is 7010, the next type is 7020 and low becomes 7005. It ends in 5, so it cannot meet
    // another id from FreshType.
    const std::uint32_t low = FreshType() - 15; // below high
    // Entered in the opposite of id order, so that the expected log cannot come from the order of
    // entry.
    addPlugIn("High", high, 0);
    addPlugIn("Low", low, 0);
    // The steps of start() are written out here, because start() clears the very entries this test
    // looks at.
    subsystem.reset(new RecordingSubsystem(&host, log));
    subsystem->loadConfiguration(loader.get());
    EXPECT_EQ((Log{"Low load", "High load", "loadSystemProcess"}), log);
    EXPECT_EQ(VarData::k_Dictionary, subsystem->classes.getTypeCode());
    EXPECT_EQ(0u, subsystem->classes.getSize()) << "an empty dictionary";
    // Has to be fatal on failure, since the next check follows the pointer.
    ASSERT_TRUE(subsystem->acl);
    EXPECT_EQ(zu::security::ACL(false, true), *subsystem->acl);
    EXPECT_EQ(0xFFFFFFFFu, subsystem->type);
}

TEST_F(ServicesTest, NoSystemProcessIsAddedWhenAPlugInMadeOne) {
    // Neither spelling matches "System" exactly, so the search for an existing system process has
    // to ignore case.
    const char16_t* const names[] = {u"SYSTEM", u"system"};
    for (const char16_t* name : names) {
        SCOPED_TRACE(Text(zu::vor::WideString(name)));
        log.clear();
        FakeConfigurationPlugIn& plugIn = addPlugIn("P", FreshType(), 0);
        subsystem.reset(new RecordingSubsystem(&host, log));
        // The hook runs inside loadConfiguration and makes the process there, before the subsystem
        // decides whether it still has to add one.
        plugIn.onLoad = [&] { ConfigureProcess(*subsystem, subsystem->getComputerNode().get(), name); };
        subsystem->loadConfiguration(loader.get());
        EXPECT_EQ((Log{"P load"}), log);
        // The subsystem goes before the loader it points to. The fresh loader then leaves the next
        // round with one plug-in; the old one stays in plugIns but is no longer known to any
        // loader.
        subsystem.reset();
        loader = PlugInLoaderTestAccess::makeEmpty();
    }
    // Without the test's table the start makes the system process.
    Subsystem plain(&host, nullptr);
    plain.loadConfiguration(loader.get());
    // The base class runs its own loadSystemProcess here, so the process itself is looked for in
    // the tree and not a log entry.
    EXPECT_TRUE(Node::IsProcess(plain.getComputerNode()->findChild(k_ProjectProcessName)));
}

TEST_F(ServicesTest, ClientPlugInsById) {
    struct Client : plugin::IRealTimeClientPlugIn {
        zu::vor::WideString getName() override { return u"client"; }
        plugin::PlugInType getType() override { return plugin::k_RealTimeClientPlugIn; }
        void release() override {}
        IDataItem* getDataItem(const WendoURL&, StreamDataType&, std::uint32_t&) override { return nullptr; }
    } byDefault, other;
    // Id 10000 is the one that a request for 0 falls back to. An unknown id such as 6 gets null
    // and not this default.
    PlugInLoaderTestAccess::enterClient(*loader, 10000, &byDefault);
    PlugInLoaderTestAccess::enterClient(*loader, 5, &other);
    start();
    EXPECT_EQ(&byDefault, subsystem->getClientPlugIn(0));
    EXPECT_EQ(&byDefault, subsystem->getClientPlugIn(10000));
    EXPECT_EQ(&other, subsystem->getClientPlugIn(5));
    EXPECT_EQ(nullptr, subsystem->getClientPlugIn(6));
}

// The order in which the subsystem ends, with what plug-ins and receivers see of it.
class TeardownTest : public ServicesTest {
protected:
    // Sets up something for each step of the ending to act on: three processes with observers, two
    // users with a receiver, and two plug-ins with saved state not yet committed.
    void build() {
        committing = FreshType();
        other = FreshType();
        addPlugIn("C", committing, k_ConfigCapabilitySavesState | k_ConfigCapabilityCommits);
        addPlugIn("D", other, k_ConfigCapabilitySavesState | k_ConfigCapabilityCommits);
        start();
        Node* m = subsystem->getComputerNode().get();
        ConfigureProcess(*subsystem, m, u"Alpha");
        // "System" is made between the other two, so its place at the end of the expected log
        // cannot come from the order of making or from the alphabet.
        ConfigureProcess(*subsystem, m, u"System");
        ConfigureProcess(*subsystem, m, u"Zulu");
        subsystem->subscribe(&receiver);
        subsystem->setClientUser(FakeCredentials::make({1, 0, 0, u"client", zu::vor::Guid(), {}}));
        subsystem->setAlarmUser(FakeCredentials::make({1, 1, 0, u"alarm", zu::vor::Guid(), {}}));
        // Both types are left dirty on purpose; without these saves the ending would have nothing
        // to commit.
        subsystem->saveState(1, VarData(), committing);
        subsystem->saveState(2, VarData(), other);
        observers.push_back(NewNodeObserver(*subsystem, WendoURL(u"\\\\.\\Alpha"), alpha));
        observers.push_back(NewNodeObserver(*subsystem, WendoURL(u"\\\\.\\System"), system));
        observers.push_back(NewNodeObserver(*subsystem, WendoURL(u"\\\\.\\Zulu"), zulu));
        // Setting the users and saving have already written entries, and these must not mix with
        // those of the ending.
        log.clear();
    }

    // The observers have to be released before the base class counts the live ones. For tests that
    // have already deleted the subsystem, the first reset does nothing.
    void TearDown() override {
        subsystem.reset();
        observers.clear();
        ServicesTest::TearDown();
    }

    // The other processes go first and "System" last, with a "removing" but no "removed" entry.
    // Then the users are dropped, and only after that are the saved states committed, so whatever
    // a receiver saves in its callback could still be written.
    const Log expected{"Alpha removing", "Alpha removed", "Zulu removing", "Zulu removed", "System removing",
                       "r client null",  "r alarm null",  "C commit",      "D commit"};

    std::uint32_t committing = 0;
    std::uint32_t other = 0;
    FakeReceiver receiver{log, "r"};
    Recorder alpha{log, "Alpha"}, system{log, "System"}, zulu{log, "Zulu"};
    std::vector<NodeObserver> observers;
};

TEST_F(TeardownTest, DeletionAloneEndsEverythingInOrder) {
    build();
    // No shutdown goes before this, so the destructor has to do all of it. The observers are still
    // held by the test and outlive the subsystem.
    subsystem.reset();
    EXPECT_EQ(expected, log);
    EXPECT_EQ(0, FakeCredentials::live());
    EXPECT_EQ(0, LiveTreeNodes());
}

TEST_F(TeardownTest, WhatPlugInsHoldGoesBetweenShutdownAndDeletion) {
    build();
    Node* zuluFolder = configure(subsystem->getComputerNode()->findChild(u"Zulu"), u"F", new Folder(false));
    subsystem->getObjectIndex().addNode(zuluFolder);
    // This handle plays a plug-in that holds on to a node after the tree has ended.
    NodeHandle held(zuluFolder);
    const std::int32_t nodesBefore = LiveTreeNodes();
    subsystem->shutdown();
    // The quiet end of the tree tells Zulu's observers once more: the folder held below it
    // kept its path in the tree.
    Log withHeldFolder = expected;
    // Index 7 lies after the five process entries and the two for the users, so the extra entry
    // comes between "r alarm null" and "C commit".
    withHeldFolder.insert(withHeldFolder.begin() + 7, "Zulu removing");
    EXPECT_EQ(withHeldFolder, log);
    // The held folder keeps some nodes alive beyond shutdown, while the smaller count below shows
    // that the rest have gone.
    EXPECT_LT(0, LiveTreeNodes());
    EXPECT_GT(nodesBefore, LiveTreeNodes());
    // A second shutdown does nothing; the loader is forgotten, so commits do nothing either.
    log.clear();
    subsystem->shutdown();
    // The type was committed during shutdown; with the loader gone this save neither reaches the
    // plug-in nor throws.
    subsystem->saveState(3, VarData(), committing);
    EXPECT_TRUE(log.empty());
    // What the plug-ins held goes now, while the index and the observer root still exist.
    held.reset();
    observers.clear();
    EXPECT_EQ(1, LiveObserverNodes()) << "only the root observer is left";
    // Deleting after a shutdown must not repeat any step, which the still empty log confirms.
    subsystem.reset();
    EXPECT_TRUE(log.empty());
}

TEST_F(TeardownTest, AFailingStepIsReportedAndTheOthersRun) {
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    build();
    // Each fake writes its entry before its hook throws, so the log can be the same as for an
    // ending without failures.
    alpha.onEvent("removed", [] { throw std::runtime_error("observer fails"); });
    plugIns[0]->onCommit = [] { throw zu::vor::exception::InvalidOperation2("commit fails"); };
    receiver.onChange = [] { throw std::runtime_error("receiver fails"); };
    // All of this happens inside a destructor, where an escaping exception would end the program.
    // Each step therefore has to catch its own, and D is still committed after C has failed.
    subsystem.reset();
    EXPECT_EQ(expected, log);
    const std::string text = console.take();
    EXPECT_NE(std::string::npos, text.find("observer fails")) << text;
    EXPECT_NE(std::string::npos, text.find("receiver fails")) << text;
    EXPECT_NE(std::string::npos, text.find("commit fails")) << text;
    // Only the failed commit becomes an event for the host; the observer's and the receiver's
    // errors are found on the console alone.
    ASSERT_EQ(1u, host.events.size());
    EXPECT_EQ("Failed to commit writes to the configuration database: Invalid operation: commit fails",
              host.events[0].text);
    receiver.onChange = nullptr;
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
