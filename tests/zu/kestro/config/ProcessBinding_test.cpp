// How processes are announced to the server and data-logger plug-ins when they are made,
// changed, renamed and removed, and what the data loggers answer about them.
#include "ProcessTestFixture.h"

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/plugin/IDataLoggerPlugIn.h"
#include "zu/kestro/plugin/IRealTimeServerPlugIn.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/OSException.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {
namespace {

using zu::vor::WideString;

// Writes each announcement into the shared log with its own name in front, as in "S10 register P".
// That makes the order across several plug-ins visible.
class FakeServer : public plugin::IRealTimeServerPlugIn {
public:
    FakeServer(Log& log, std::string name) : log(log), name(std::move(name)) {}
    WideString getName() override { return WideString(name.c_str()); }
    plugin::PlugInType getType() override { return plugin::k_RealTimeServerPlugIn; }
    // Does nothing, because the servers are members of the fixture or locals of a test and are not
    // freed by whoever releases them.
    void release() override {}
    void registerProcess(const WideString& process) override {
        log.push_back(name + " register " + Text(process));
    }
    void unregisterProcess(const WideString& process) override {
        log.push_back(name + " unregister " + Text(process));
    }

private:
    Log& log;
    std::string name;
};

// A data logger that offers its second interface, or not; each call logged as "<name> <call>".
class FakeDataLogger : public plugin::IDataLoggerPlugIn2, public IGetInterface {
public:
    // The flag second decides what getInterface answers. The class implements both sets of
    // operations either way, so the log shows which set the caller chose.
    FakeDataLogger(Log& log, std::string name, bool second)
        : log(log), name(std::move(name)), second(second) {}

    WideString getName() override { return WideString(name.c_str()); }
    plugin::PlugInType getType() override { return plugin::k_DataLoggerPlugIn; }
    void release() override {}
    void addProcess(const WideString& process, bool logging, const DatabaseParams& values, bool eventLogging,
                    const DatabaseParams& events, const zu::vor::RelTime&) override {
        record("addProcess", process, logging, values, eventLogging, events);
    }
    void modifyProcess(const WideString& process, bool logging, const DatabaseParams& values,
                       bool eventLogging, const DatabaseParams& events, const zu::vor::RelTime&) override {
        record("modifyProcess", process, logging, values, eventLogging, events);
    }
    void removeProcess(const WideString& process) override {
        log.push_back(name + " removeProcess " + Text(process));
    }
    // Logs the id it is given, so a test can see that the data logger is asked under its own id.
    ILoggerConnect* getLoggerConnect(std::uint32_t id) override {
        log.push_back(name + " getLoggerConnect " + std::to_string(id));
        return connection;
    }
    void unusedOperation() override {}
    void addProcess2(const WideString& process, bool logging, const DatabaseParams& values, bool eventLogging,
                     const DatabaseParams& events, const zu::vor::RelTime&,
                     const VarData& settings) override {
        record("addProcess2", process, logging, values, eventLogging, events, &settings);
    }
    void modifyProcess2(const WideString& process, bool logging, const DatabaseParams& values,
                        bool eventLogging, const DatabaseParams& events, const zu::vor::RelTime&,
                        const VarData& settings) override {
        record("modifyProcess2", process, logging, values, eventLogging, events, &settings);
    }
    bool isEventLogging(const WideString& process) override {
        log.push_back(name + " isEventLogging " + Text(process));
        return eventLogging;
    }
    // The call is logged before the failure is thrown, so the log shows how far the caller had
    // come when it was interrupted.
    bool isLogging(const WideString& process) override {
        log.push_back(name + " isLogging " + Text(process));
        if (failLogging) {
            throw zu::vor::exception::UnexpectedError("logger");
        }
        return logging;
    }
    zu::vor::Interface* getInterface(std::uint32_t id) override {
        // The cast selects the IDataLoggerPlugIn2 part of the object before the pointer is
        // returned as its base, so a caller can turn it back into that interface. For any other
        // id, or with second off, the answer is null.
        return second && id == k_IDataLoggerPlugIn2ID ? static_cast<IDataLoggerPlugIn2*>(this) : nullptr;
    }

    bool logging = false;
    bool eventLogging = false;
    bool failLogging = false;
    // A made-up address with no object behind it. The tests compare it and must not call through
    // it.
    ILoggerConnect* connection = reinterpret_cast<ILoggerConnect*>(0x4000);

private:
    // Builds one line per call. "L40000 addProcess P 1V 0E" reads as logging on with database V
    // and event logging off with database E. The settings appear only for the calls that have
    // them, as their type code and not their contents; the time is left out.
    void record(const char* call, const WideString& process, bool logging, const DatabaseParams& values,
                bool eventLogging, const DatabaseParams& events, const VarData* settings = nullptr) {
        std::string entry = name + " " + call + " " + Text(process) + " " + (logging ? "1" : "0") +
                            Text(values.database) + " " + (eventLogging ? "1" : "0") + Text(events.database);
        if (settings != nullptr) {
            entry += " " + std::to_string(settings->getTypeCode());
        }
        log.push_back(entry);
    }

    Log& log;
    std::string name;
    bool second;
};

class ProcessBindingTest : public ProcessFixture {
protected:
    // The plug-ins have to be in the loader before a test calls start(). The two database names
    // are single letters that stay recognisable in the log lines, and the settings are a
    // dictionary so that their type code shows whether they were passed on.
    void SetUp() override {
        ProcessFixture::SetUp();
        // Entered out of order: the loader's map orders them.
        main::PlugInLoaderTestAccess::enterServer(*loader, 30, &late);
        main::PlugInLoaderTestAccess::enterServer(*loader, 10, &early);
        settings.loggingDatabase.database = u"V";
        settings.alarmDatabase.database = u"E";
        settings.logging = true;
        settings.dataLoggerSettings = VarData::makeDictionary();
    }

    // Enters a data logger named after its id, so 40000 logs as "L40000". The fixture owns it and
    // the loader gets a plain pointer. The reference stays good when more are added, because the
    // vector holds pointers.
    FakeDataLogger& addLogger(std::uint32_t id, bool second) {
        loggers.emplace_back(new FakeDataLogger(log, "L" + std::to_string(id), second));
        main::PlugInLoaderTestAccess::enterDataLogger(*loader, id, loggers.back().get());
        return *loggers.back();
    }

    // Comes first because the servers and data loggers keep references to it and so need it for
    // their whole life.
    Log log;
    FakeServer early{log, "S10"};
    FakeServer late{log, "S30"};
    std::vector<std::unique_ptr<FakeDataLogger>> loggers;
    ProcessSettings settings;
};

// The servers are told in the order of their ids, then the data logger. With the second interface,
// the data logger is also asked what it really logs; without it, no such question can be put.
TEST_F(ProcessBindingTest, ANewProcessRegistersWithTheServersThenItsDataLogger) {
    const std::string dictionary = std::to_string(VarData::makeDictionary().getTypeCode());
    struct Case {
        bool second;
        Log expected;
    };
    const Case cases[] = {
        {true,
         {"S10 register P", "S30 register P", "L40000 addProcess2 P 1V 0E " + dictionary,
          "L40000 isLogging P", "L40000 isEventLogging P"}},
        {false, {"S10 register P", "S30 register P", "L40000 addProcess P 1V 0E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        FakeDataLogger& logger = addLogger(40000, c.second);
        // The data logger's answers are the reverse of the configuration: it says events yes and
        // values no, while the settings say values yes and events no. Whichever source is used
        // therefore shows in both flags.
        logger.eventLogging = true;
        start(false);
        Node* p = configureProcess(u"P", 400, settings);
        EXPECT_EQ(c.expected, log);
        // With the second interface the data logger's answers count, else the configured flags.
        EXPECT_EQ(!c.second, body(p).logging());
        EXPECT_EQ(c.second, body(p).eventLogging());
        // The subsystem goes before the loader it was started with is replaced. The log is cleared
        // after that, so anything written while it ends does not reach the next case, and the
        // fresh loader lets 40000 be entered again.
        subsystem.reset();
        log.clear();
        loader = main::PlugInLoaderTestAccess::makeEmpty();
        main::PlugInLoaderTestAccess::enterServer(*loader, 10, &early);
        main::PlugInLoaderTestAccess::enterServer(*loader, 30, &late);
    }
}

// The failure comes from the first question, after the servers and the data logger have already
// accepted the process. All of them must be told to forget it before the exception reaches the
// caller.
TEST_F(ProcessBindingTest, AConstructionFailingAfterTheAnnouncementWithdrawsIt) {
    addLogger(40000, true).failLogging = true;
    start(false);
    EXPECT_THROW(configureProcess(u"P", 400, settings), zu::vor::exception::UnexpectedError);
    const std::string dictionary = std::to_string(VarData::makeDictionary().getTypeCode());
    EXPECT_EQ((Log{"S10 register P", "S30 register P", "L40000 addProcess2 P 1V 0E " + dictionary,
                   "L40000 isLogging P", "S10 unregister P", "S30 unregister P", "L40000 removeProcess P"}),
              log);
    // The node must go as well, so that a failed process does not remain in the tree without its
    // announcements.
    EXPECT_EQ(nullptr, computer()->findChild(u"P"));
}

// The only data logger has the id 30000, while the process wants 40000. It is not used as a
// substitute, although it would answer that it logs.
TEST_F(ProcessBindingTest, WithoutItsDataLoggerAProcessIsOnlyPublishedAndLogsNothing) {
    addLogger(30000, true).logging = true;
    start(false);
    // Both kinds of logging are now configured, so the two false flags below come from the absence
    // of the data logger and not from the settings.
    settings.eventLogging = true;
    Node* p = configureProcess(u"P", 400, settings);
    EXPECT_EQ((Log{"S10 register P", "S30 register P"}), log);
    EXPECT_FALSE(body(p).logging());
    EXPECT_FALSE(body(p).eventLogging());
    // Asking under an id with no data logger gives false or null and does not throw.
    EXPECT_FALSE(subsystem->getLogging(40000, u"P"));
    EXPECT_FALSE(subsystem->getEventLogging(40000, u"P"));
    EXPECT_EQ(nullptr, subsystem->getILoggerConnect(40000));
}

// Unlike an absent data logger, one that is there but lacks the second interface makes the
// question fail with an exception. The two texts are compared exactly and differ in the closing
// full stop.
TEST_F(ProcessBindingTest, ADataLoggerWithoutItsSecondInterfaceCannotTellWhatItLogs) {
    addLogger(40000, false);
    start(false);
    try {
        subsystem->getLogging(40000, u"P");
        ADD_FAILURE() << "no exception";
    } catch (const zu::vor::exception::InvalidOperation2& e) {
        EXPECT_STREQ("Invalid operation: Target object does not support IDataLoggerPlugIn2 interface",
                     e.what());
    }
    try {
        subsystem->getEventLogging(40000, u"P");
        ADD_FAILURE() << "no exception";
    } catch (const zu::vor::exception::InvalidOperation2& e) {
        EXPECT_STREQ("Invalid operation: Target object does not support IDataLoggerPlugIn2 interface.",
                     e.what());
    }
}

// The servers know a process by its name alone, which does not change here, so they are missing
// from the expected log.
TEST_F(ProcessBindingTest, AChangeIsToldToTheDataLoggerOnly) {
    FakeDataLogger& logger = addLogger(40000, true);
    start(false);
    Node* p = configureProcess(u"P", 400, settings);
    log.clear();
    // Set against the configuration once more: the settings switch logging off while the data
    // logger says that it logs. Its answer, asked for again after the change, is the one that
    // counts.
    logger.logging = true;
    settings.logging = false;
    settings.alarmDatabase.database = u"E2";
    ASSERT_TRUE(modify(p, settings));
    const std::string dictionary = std::to_string(VarData::makeDictionary().getTypeCode());
    EXPECT_EQ((Log{"L40000 modifyProcess2 P 0V 0E2 " + dictionary, "L40000 isLogging P",
                   "L40000 isEventLogging P"}),
              log);
    const IProcessInfo& info = body(p);
    EXPECT_TRUE(info.logging());
    EXPECT_FALSE(info.eventLogging());
}

// The process leaves 40000 before it is added to 30000, so it is not with both at once. The new
// data logger has no second interface, so it gets the shorter call and no questions.
TEST_F(ProcessBindingTest, AnUpdateUnderAnotherIdMovesTheProcessToThatDataLogger) {
    addLogger(40000, true);
    addLogger(30000, false);
    start(false);
    configureProcess(u"P", 400, settings);
    log.clear();
    subsystem->updateProcessBinding(u"P", true, settings.loggingDatabase, false, settings.alarmDatabase,
                                    settings.dataLoggerTime, 30000, settings.dataLoggerSettings);
    EXPECT_EQ((Log{"L40000 removeProcess P", "L30000 addProcess P 1V 0E"}), log);
    // The update applies to a process that is already bound; an unknown name is an error and does
    // not add one.
    EXPECT_THROW(subsystem->updateProcessBinding(u"Q", true, settings.loggingDatabase, false,
                                                 settings.alarmDatabase, settings.dataLoggerTime, 30000,
                                                 settings.dataLoggerSettings),
                 zu::vor::exception::NonexistentException2);
}

// A rename is a full withdrawal followed by a full announcement, three calls each with two servers
// and one data logger. Old and new name are thus not announced together.
TEST_F(ProcessBindingTest, ARenameWithdrawsTheOldNameEverywhereThenAnnouncesTheNewOne) {
    addLogger(40000, false);
    start(false);
    Node* p = configureProcess(u"P", 400, settings);
    log.clear();
    p->rename(u"Q");
    EXPECT_EQ((Log{"S10 unregister P", "S30 unregister P", "L40000 removeProcess P", "S10 register Q",
                   "S30 register Q", "L40000 addProcess Q 1V 0E"}),
              log);
    // The process follows its new path: a second rename is told again.
    log.clear();
    p->rename(u"R");
    EXPECT_EQ(6u, log.size());
    EXPECT_EQ("L40000 addProcess R 1V 0E", log.back());

    log.clear();
    // The removal uses the latest name, R. Withdrawing P or Q would leave the process known to the
    // plug-ins.
    p->eviscerate(false, false);
    EXPECT_EQ((Log{"S10 unregister R", "S30 unregister R", "L40000 removeProcess R"}), log);
}

// The id selects the data logger and is also handed to it. An id under which none is entered gives
// null without asking the one that exists.
TEST_F(ProcessBindingTest, MonadsGetTheLoggerConnectionOfTheirDataLogger) {
    FakeDataLogger& logger = addLogger(40000, false);
    start(false);
    EXPECT_EQ(logger.connection, subsystem->getILoggerConnect(40000));
    EXPECT_EQ((Log{"L40000 getLoggerConnect 40000"}), log);
    EXPECT_EQ(nullptr, subsystem->getILoggerConnect(40001));
}

TEST_F(ProcessBindingTest, BeforeTheStartNothingIsAnnounced) {
    addLogger(40000, true).logging = true;
    // Makes the subsystem without calling start(), so the plug-ins entered in the loader are not
    // in use yet.
    subsystem.reset(new QuietSubsystem(&host));
    Node* p = configureProcess(u"P", 400, settings);
    EXPECT_FALSE(body(p).logging());
    // Names that are not bound are passed over: the call neither throws nor announces anything.
    subsystem->rebindProcess(u"Gone", u"Missing");
    p->eviscerate(false, false);
    EXPECT_TRUE(log.empty());
}

// A failing plug-in must not keep a process in the tree. The id 5 puts this server ahead of 10 and
// 30, so it fails before the others have been told anything.
TEST_F(ProcessBindingTest, APlugInFailingAtTheEndIsReportedAndTheProcessStillGoes) {
    struct Failing : FakeServer {
        using FakeServer::FakeServer;
        void unregisterProcess(const WideString&) override {
            throw zu::vor::exception::InvalidOperation2("server gone");
        }
    } failing{log, "S5"};
    main::PlugInLoaderTestAccess::enterServer(*loader, 5, &failing);
    start(false);
    // Registration works as usual, since just the withdrawal is overridden. The log is then
    // cleared to leave what the removal writes.
    Node* p = configureProcess(u"P", 400, settings);
    log.clear();
    p->eviscerate(false, false);
    EXPECT_EQ(nullptr, computer()->findChild(u"P"));
    EXPECT_TRUE(log.empty()) << "the first server's failure ends the withdrawal";
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
