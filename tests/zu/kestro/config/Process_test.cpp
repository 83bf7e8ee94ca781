// A process's databases, its data-logger id, its save timer and the save walk over its subtree.
#include "ProcessTestFixture.h"

#include "support/ExpectSlots.h"

#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/ConfigTypeInfoTest.h"
#include "zu/kestro/config/ConfigurationException.h"
#include "zu/kestro/config/SaveMonadsStateTimer.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/HostName.h"
#include "zu/vor/osdep/OSException.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace zu {
namespace kestro {
namespace config {
namespace test {
namespace {

using zu::vor::RelTime;
using zu::vor::WideString;

// Runs real process bodies in a small configured tree and checks what they store, what they refuse
// and when they save. A test starts the subsystem, configures a process, and hangs recording
// bodies below it. A walk, called directly or delivered by pass(), then reaches those bodies,
// whose actions may save through the subsystem into the recording plug-in. Bodies and plug-in
// write to one log, so a single comparison proves the order of visits, saves and commit. The
// subsystem must be started before nodes are made, and dropped before its plug-in is replaced.
constexpr std::uint32_t k_SaveAndCommit = k_ConfigCapabilitySavesState | k_ConfigCapabilityCommits;

// Joins the three fields with bars so that one comparison covers them all, as in "H|D|/p"; an
// empty field would show as two bars in a row.
std::string Fields(const DatabaseParams& d) {
    return Text(d.computer) + "|" + Text(d.database) + "|" + Text(d.path);
}

// Stands for a monad: records each saveChangedState, then runs its action (which may save
// through the subsystem or throw).
class SavingBody : public NodeBody {
public:
    SavingBody(Log& log, std::string name) : log(log), name(std::move(name)) {}
    // The entry is written before the action runs, so a body that throws still leaves its "save"
    // line in the log.
    void saveChangedState() override {
        log.push_back("save " + name);
        if (action) {
            action();
        }
    }
    // May stay empty, in which case the body just records. Tests set it through the reference
    // saving() returns, after the body is already in the tree.
    std::function<void()> action;

private:
    Log& log;
    std::string name;
};

// The members here are destroyed before those of ProcessFixture, although the subsystem's bodies
// and the loader refer to the log and the plug-in. TearDown() resets subsystem and loader first,
// which keeps those references from outliving their targets.
class ProcessTest : public ProcessFixture {
protected:
    // A started subsystem whose process type saves state through a recording plug-in "C".
    Node* startWithProcess(std::uint32_t capabilities = k_SaveAndCommit, std::uint32_t minutes = 0,
                           bool withTimerQueue = true) {
        type = FreshProcessType();
        plugIn.reset(new FakeConfigurationPlugIn(log, "C", type, capabilities));
        // The loader gets a plain pointer while plugIn keeps ownership. The entry must be made
        // before start(), which hands the loader to loadConfiguration().
        main::PlugInLoaderTestAccess::enterConfiguration(*loader, type, plugIn.get());
        start(withTimerQueue);
        ProcessSettings settings;
        settings.minutes = minutes;
        return configureProcess(u"P", type, settings);
    }

    // Puts a recording body below parent and returns it so that an action can be attached. It uses
    // the type chosen by startWithProcess(), so that must have run first.
    SavingBody& saving(Node* parent, const char16_t* name) {
        SavingBody* made = new SavingBody(log, Text(WideString(name)));
        NodeHandle node(new Node(name, subsystem.get(), parent));
        node->setBody(made, type);
        return *made;
    }

    // What the subsystem reported as events.
    std::vector<std::string> events() const {
        std::vector<std::string> texts;
        for (const FakeHost::Event& e : host.events) {
            // An event becomes its type number, a space and its text, for example "2 <path>:
            // Unable to save state information: Store refused".
            texts.push_back(std::to_string(e.type) + " " + e.text);
        }
        return texts;
    }

    std::string processPath(Node* process) { return Text(process->getURL(zu::vor::WendoURL::k_MachineURL)); }

    Log log;
    // Zero until startWithProcess() picks a fresh one; the save actions read it when they run, not
    // when they are written.
    std::uint32_t type = 0;
    std::unique_ptr<FakeConfigurationPlugIn> plugIn;
};

// Monads built apart ask their process through this table.
TEST(ProcessInfoContract, SlotOrder) {
    // Checks positions in the virtual table: logging in slot 0, eventLogging in slot 1. Reordering
    // them, or putting another virtual function in front, would make separately built callers
    // reach the wrong one.
    testsupport::ExpectSlots("IProcessInfo",
                             {{"logging", testsupport::VirtualSlot(&IProcessInfo::logging), 0},
                              {"eventLogging", testsupport::VirtualSlot(&IProcessInfo::eventLogging), 1}});
}

TEST_F(ProcessTest, EmptyDatabaseFieldsTakeTheirDefaults) {
    EXPECT_EQ("/c/zu-rt/system/database", Text(GetDefaultDatabasePath()));
    const std::string host = Text(zu::vor::osdep::GetCachedHostName());
    const std::string folder = "/c/zu-rt/system/database";
    struct Case {
        DatabaseParams logging;
        DatabaseParams alarm;
        std::string settledLogging;
        std::string settledAlarm;
    };
    // Fields settle one by one. An empty logging field takes the general default, but an empty
    // alarm field takes the settled logging value: in the second row {"", "Alarms", ""} beside H,
    // D, /p becomes "H|Alarms|/p", not the local host name.
    const Case cases[] = {
        {{}, {}, host + "|Default_Database|" + folder, host + "|Default_Database|" + folder},
        {{u"H", u"D", u"/p"}, {u"", u"Alarms", u""}, "H|D|/p", "H|Alarms|/p"},
        {{u"", u"D", u""}, {}, host + "|D|" + folder, host + "|D|" + folder},
        {{u"H", u"", u""}, {u"A", u"", u"/q"}, "H|Default_Database|" + folder, "A|Default_Database|/q"},
    };
    start(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settledLogging + " / " + c.settledAlarm);
        ProcessSettings s;
        s.loggingDatabase = c.logging;
        s.alarmDatabase = c.alarm;
        Node* p = configureProcess(u"P", 400, s);
        EXPECT_EQ(c.settledLogging, Fields(body(p).getLoggingDatabase()));
        EXPECT_EQ(c.settledAlarm, Fields(body(p).getAlarmDatabase()));
        // A change settles them the same way.
        s.alarmDatabase = DatabaseParams();
        ASSERT_TRUE(modify(p, s));
        // With all alarm fields cleared, the alarm database equals the whole logging database; the
        // second row thus goes from "H|Alarms|/p" to "H|D|/p".
        EXPECT_EQ(c.settledLogging, Fields(body(p).getAlarmDatabase()));
        // The process goes before the next round configures another "P" below the same computer.
        p->eviscerate(true, false);
    }
}

TEST_F(ProcessTest, TheDatabasesOfAProcessByNameInAnyCase) {
    start(false);
    ProcessSettings s;
    s.loggingDatabase = {u"H", u"Values", u"/v"};
    s.alarmDatabase = {u"", u"Events", u""};
    configureProcess(u"Plant", 400, s);
    // The folder carries the same type number, 400, as the process, so a lookup that went by name
    // and type alone would wrongly accept it.
    NodeHandle folder(new Node(u"Folder", subsystem.get(), computer()));
    folder->setBody(new Folder(false), 400);
    for (const char16_t* name : {u"Plant", u"PLANT", u"plant"}) {
        SCOPED_TRACE(Text(WideString(name)));
        EXPECT_EQ("H|Values|/v", Fields(subsystem->getLoggingDatabase(name)));
        EXPECT_EQ("H|Events|/v", Fields(subsystem->getAlarmDatabase(name)));
    }
    for (const char16_t* name : {u"Other", u"Folder", u""}) {
        SCOPED_TRACE(Text(WideString(name)));
        try {
            subsystem->getLoggingDatabase(name);
            // Without this line a call that threw nothing would pass unnoticed, because the text
            // is checked in the catch block alone.
            ADD_FAILURE() << "no exception";
        } catch (const zu::vor::exception::NonexistentException2& e) {
            EXPECT_STREQ("The object does not exist: Process", e.what());
        }
        EXPECT_THROW(subsystem->getAlarmDatabase(name), zu::vor::exception::NonexistentException2);
    }
}

TEST_F(ProcessTest, DataLoggerIdZeroIsTheDefaultOneAndAnotherIdIsRefused) {
    start(false);
    ProcessSettings s;
    Node* p = configureProcess(u"P", 400, s);
    // The settings hold 0, yet the body answers 40000: the default is filled in when the process
    // is built. Giving 40000 outright is therefore accepted below.
    EXPECT_EQ(40000u, body(p).getDataLoggerId());
    s.dataLoggerId = 40000;
    s.logging = true;
    EXPECT_TRUE(modify(p, s));
    EXPECT_TRUE(body(p).getConfiguredLogging());

    // The refused id travels with two other changes, logging off and a new database name. Both
    // must be absent afterwards, so modify() has to check the id before it stores anything.
    s.dataLoggerId = 30000;
    s.logging = false;
    s.loggingDatabase.database = u"Other";
    EXPECT_FALSE(modify(p, s));
    EXPECT_EQ(40000u, body(p).getDataLoggerId());
    EXPECT_TRUE(body(p).getConfiguredLogging()) << "nothing changed";
    EXPECT_EQ("Default_Database", Text(body(p).getLoggingDatabase().database));
}

TEST_F(ProcessTest, ItsBrowseEntryIsAnExpandableProcessBranch) {
    start(false);
    Node* p = configureProcess(u"P", 400);
    BrowseItem item;
    // Filled beforehand to prove that getBrowseItem() clears the description instead of leaving
    // the caller's old text.
    item.description = u"left over";
    EXPECT_EQ(NodeBody::k_StatusDone, p->getBrowseItem(item));
    EXPECT_EQ(BrowseItem::k_KindProcess, item.kind);
    EXPECT_TRUE(item.expandable && item.branch);
    EXPECT_EQ(u'\\', item.separator);
    EXPECT_TRUE(item.description.empty());
    EXPECT_EQ("P", Text(item.name));
}

TEST_F(ProcessTest, TheSaveTimerFollowsTheMinutes) {
    Node* p = startWithProcess();
    saving(p, u"M");
    EXPECT_EQ(nullptr, body(p).getSaveTimer()) << "minutes 0 save nothing";

    ProcessSettings s;
    s.minutes = 5;
    ASSERT_TRUE(modify(p, s));
    const SaveMonadsStateTimer* timer = body(p).getSaveTimer();
    ASSERT_NE(nullptr, timer);
    // Minutes become seconds: 5 * 60 = 300, and further down 7 * 60 = 420.
    EXPECT_EQ(RelTime(300), timer->getPeriod());
    EXPECT_EQ(1u, timerQ()->size());
    log.clear();
    ASSERT_TRUE(pass());
    EXPECT_EQ((Log{"save M"}), log) << "the first walk runs at the next tick";

    // The same minutes leave the timer and its phase alone.
    const zu::vor::AbsTime due = timer->getTimer()->timeToFire();
    ASSERT_TRUE(modify(p, s));
    EXPECT_EQ(timer, body(p).getSaveTimer());
    EXPECT_EQ(due, timer->getTimer()->timeToFire());
    EXPECT_EQ(RelTime(300), timer->getPeriod());

    s.minutes = 7;
    ASSERT_TRUE(modify(p, s));
    // A new period is set on the existing timer object; only minutes of 0 take the timer away and
    // empty the queue.
    EXPECT_EQ(timer, body(p).getSaveTimer());
    EXPECT_EQ(RelTime(420), timer->getPeriod());

    s.minutes = 0;
    ASSERT_TRUE(modify(p, s));
    EXPECT_EQ(nullptr, body(p).getSaveTimer());
    EXPECT_EQ(0u, timerQ()->size());
}

TEST_F(ProcessTest, AProcessMadeWithMinutesSavesEveryPeriod) {
    Node* p = startWithProcess(k_SaveAndCommit, 2);
    // Saving through the subsystem leaves state to be committed, which is why "C commit" closes
    // this walk; a body that merely records brings no commit.
    saving(p, u"M").action = [&] { subsystem->saveState(7, VarData(), type); };
    ASSERT_NE(nullptr, body(p).getSaveTimer());
    EXPECT_EQ(RelTime(120), body(p).getSaveTimer()->getPeriod());
    log.clear();
    ASSERT_TRUE(pass());
    EXPECT_EQ((Log{"save M", "C save 7", "C commit"}), log);
    log.clear();
    // The pulse timer's call_2 comes first at the period's end; the next walk follows it.
    setClock(120);
    // One pass may deliver a different timer, so passes repeat until the log gets an entry. The
    // limit of 20 turns a walk that never comes into a failed comparison rather than an endless
    // loop.
    for (int i = 0; i < 20 && log.empty(); ++i) {
        ASSERT_TRUE(pass());
    }
    EXPECT_EQ((Log{"save M", "C save 7", "C commit"}), log);
}

TEST_F(ProcessTest, WithoutTimerQueueNoTimerIsMade) {
    // The host's queue pointer stays null here, so TimerHost falls back to FakeHost. Minutes are
    // still accepted, at construction and by modify(), but no timer results.
    Node* p = startWithProcess(k_SaveAndCommit, 5, false);
    EXPECT_EQ(nullptr, body(p).getSaveTimer());
    ProcessSettings s;
    s.minutes = 3;
    ASSERT_TRUE(modify(p, s));
    EXPECT_EQ(nullptr, body(p).getSaveTimer());
}

TEST_F(ProcessTest, TheWalkVisitsEveryNodeBelowTheProcessDepthFirst) {
    Node* p = startWithProcess();
    SavingBody& a = saving(p, u"A");
    SavingBody& f = saving(p, u"F");
    Node* fNode = p->findChild(u"F");
    SavingBody& g = saving(fNode, u"g");
    saving(fNode->findChild(u"g"), u"X");
    saving(fNode, u"M");
    saving(p, u"Z");
    (void)a;
    (void)f;
    (void)g;
    // A sibling of the process below the same computer; its absence from the log shows that the
    // walk stays inside the process's subtree.
    saving(computer(), u"Outside");
    log.clear();
    body(p).saveMonadsState();
    // A node comes before its children, and a subtree is finished before the next sibling: F, then
    // g with its X, then M, and only then Z.
    EXPECT_EQ((Log{"save A", "save F", "save g", "save X", "save M", "save Z"}), log)
        << "nothing saved: no commit";
}

TEST_F(ProcessTest, AWalkCommitsWhenItsTypeCommits) {
    struct Case {
        std::uint32_t capabilities;
        Log expected;
    };
    // State is waiting in all three rows, so the capabilities alone decide: the commit appears
    // only where the commit capability is present.
    const Case cases[] = {
        {k_SaveAndCommit, {"C commit"}},
        {k_ConfigCapabilitySavesState, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capabilities);
        Node* p = startWithProcess(c.capabilities);
        // Saved state awaiting the type's commit; the process itself has no children.
        ConfigTypeInfo::setDirty(type);
        log.clear();
        body(p).saveMonadsState();
        EXPECT_EQ(c.expected, log);
        // The next round's startWithProcess() replaces the plug-in, so the subsystem and the
        // loader that refer to the old one go first.
        subsystem.reset();
        loader = main::PlugInLoaderTestAccess::makeEmpty();
    }
}

TEST_F(ProcessTest, ATypeWithoutTheSaveCapabilitySavesNothingAndKeepsItsTimer) {
    Node* p = startWithProcess(k_SaveAndCommit, 5);
    saving(p, u"M");
    ConfigTypeInfoTestAccess::reset();
    // Registers the same type again with the commit capability alone. The process was built while
    // saving was allowed, so an empty log shows that the walk looks the capability up when it
    // runs.
    ConfigTypeInfo::registerType(ConfigTypeInfo{type, k_ConfigCapabilityCommits, type});
    log.clear();
    ASSERT_TRUE(pass());
    EXPECT_TRUE(log.empty());
    EXPECT_NE(nullptr, body(p).getSaveTimer());
    EXPECT_EQ(1u, timerQ()->size());

    // Regained, the next walk saves again.
    ConfigTypeInfoTestAccess::reset();
    ConfigTypeInfo::registerType(ConfigTypeInfo{type, k_SaveAndCommit, type});
    body(p).saveMonadsState();
    EXPECT_EQ((Log{"save M"}), log);
}

TEST_F(ProcessTest, AFailureOfTheFamilyEndsTheWalkThereAndTheNextPeriodSavesTheRest) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string text;
    };
    // The text is what the event must end with: InvalidOperation2 and NotFound2 put their own
    // prefix before the message, while ConfigurationException gives it unchanged.
    const Case cases[] = {
        {"configuration", [] { throw ConfigurationException("Store refused", 0x8ABC8001u); },
         "Store refused"},
        {"no monad", [] { throw zu::vor::exception::InvalidOperation2("Not a monad"); },
         "Invalid operation: Not a monad"},
        {"no plug-in",
         [] {
             throw zu::vor::exception::NotFound2(
                 "The configuration type is not registered with ConfigTypeInfo");
         },
         "Not found: The configuration type is not registered with ConfigTypeInfo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* p = startWithProcess();
        saving(p, u"A").action = [&] { subsystem->saveState(1, VarData(), type); };
        bool failing = true;
        // The flag is captured by reference, so the same tree can first fail at B and then, once
        // the flag is cleared, complete the walk.
        saving(p, u"B").action = [&] {
            if (failing) {
                c.fail();
            }
        };
        saving(p, u"C").action = [&] { subsystem->saveState(3, VarData(), type); };
        log.clear();
        host.events.clear();
        body(p).saveMonadsState();
        // A has already saved when B fails, yet the commit is skipped too; that state waits for a
        // walk that reaches its end.
        EXPECT_EQ((Log{"save A", "C save 1", "save B"}), log) << "no later body, no commit";
        EXPECT_EQ((std::vector<std::string>{"2 " + processPath(p) +
                                            ": Unable to save state information: " + c.text}),
                  events());

        failing = false;
        log.clear();
        body(p).saveMonadsState();
        // The second walk starts from the first node again instead of resuming at B, so A saves
        // twice before the single commit.
        EXPECT_EQ((Log{"save A", "C save 1", "save B", "save C", "C save 3", "C commit"}), log);
        subsystem.reset();
        loader = main::PlugInLoaderTestAccess::makeEmpty();
    }
}

TEST_F(ProcessTest, TheTimerReportsWhatTheWalkLetsOutAndKeepsRunning) {
    Node* p = startWithProcess(k_SaveAndCommit, 1);
    int calls = 0;
    // The first call throws a type the walk does not report, the second one it does, so both paths
    // go through the same timer.
    saving(p, u"M").action = [&] {
        if (++calls == 1) {
            throw std::runtime_error("not of the family");
        }
        throw ConfigurationException("Store refused", 1);
    };
    log.clear();
    // The exception does not come out of pass(), and the timer is still queued afterwards.
    ASSERT_TRUE(pass());
    EXPECT_EQ((Log{"save M"}), log);
    EXPECT_TRUE(host.events.empty()) << "only the family gets the event";
    EXPECT_EQ(1u, timerQ()->size());

    setClock(60);
    for (int i = 0; i < 20 && calls < 2; ++i) {
        ASSERT_TRUE(pass());
    }
    ASSERT_EQ(2, calls);
    EXPECT_EQ((std::vector<std::string>{"2 " + processPath(p) +
                                        ": Unable to save state information: Store refused"}),
              events());
    EXPECT_EQ(1u, timerQ()->size());
}

TEST_F(ProcessTest, BodiesRemovingNodesDuringTheWalkLeaveItSound) {
    Node* p = startWithProcess();
    // A removes the very sibling that would come next. A walk that had fetched its successor
    // before calling the body would step onto a removed node.
    saving(p, u"A").action = [&] { p->findChild(u"B")->eviscerate(false, false); };
    saving(p, u"B");
    saving(p, u"F");
    Node* f = p->findChild(u"F");
    // The same one level up: while the walk is below F, the node to follow F disappears together
    // with its child.
    saving(f, u"X").action = [&] { p->findChild(u"G")->eviscerate(false, false); };
    saving(p, u"G");
    saving(p->findChild(u"G"), u"Y");
    saving(p, u"Z").action = [&] { p->findChild(u"A")->eviscerate(false, false); };
    log.clear();
    body(p).saveMonadsState();
    // B went before its turn, G and Y while the walk stood below F, A behind the walk.
    EXPECT_EQ((Log{"save A", "save F", "save X", "save Z"}), log);
    for (const char16_t* gone : {u"A", u"B", u"G"}) {
        EXPECT_EQ(nullptr, p->findChild(gone));
    }
    EXPECT_NE(nullptr, p->findChild(u"Z"));
}

TEST_F(ProcessTest, DestructionStopsTheSavingAndEndsTheObservation) {
    Node* p = startWithProcess(k_SaveAndCommit, 5);
    // Taken while the process is alive. The count must be lower after the removal, which shows
    // that its observer nodes were released and not just its timer.
    const std::int32_t observed = LiveObserverNodes();
    EXPECT_EQ(1u, timerQ()->size());
    p->eviscerate(false, false);
    EXPECT_EQ(0u, timerQ()->size());
    EXPECT_GT(observed, LiveObserverNodes());
    EXPECT_EQ(nullptr, computer()->findChild(u"P"));
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
