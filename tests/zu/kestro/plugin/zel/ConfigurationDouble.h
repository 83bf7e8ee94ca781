// Doubles around the storage binding's loading: a configuration interface that records every
// call with its arguments as one line of text and answers ids from 1 (any call can be made to
// throw), and a host over a real queue factory and main queue that records its system events.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/IConfiguration.h"
#include "zu/kestro/config/MonadClassRecord.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/security/ACL.h"
#include "zu/vor/FixedPoint128.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/WendoURL.h"

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelload {

using Calls = std::vector<std::string>;

// Narrow text of wide text (the tests' texts are ASCII).
inline std::string Narrow(const zu::vor::WideString& text) {
    std::string narrow;
    // Keeps just the low byte of each wide character, so U+0141 would come out as 'A'. Expected
    // texts outside ASCII can't be compared through this.
    for (std::uint32_t i = 0; i < text.size(); ++i)
        narrow += static_cast<char>(text.c_str()[i]);
    return narrow;
}

// The text is whatever toUnicodeString gives, so two values that differ only in type can look the
// same in a recorded line if their texts agree.
inline std::string TextOf(const VarData& value) {
    return Narrow(value.toUnicodeString());
}

// An access-control list by its host names.
inline std::string TextOf(const zu::security::ACL& acl) {
    // The opening bracket doubles as the test for the first host: a length of 1 means nothing was
    // added yet, so no comma. Hosts a and b give "[a,b]" and an empty list gives "[]". Access
    // rights aren't written, so lists that differ only in rights yield equal text.
    std::string text = "[";
    for (const auto& host : acl.getHostEntries())
        text += (text.size() > 1 ? "," : "") + Narrow(host.getHost());
    return text + "]";
}

// The bars stay when a part is empty, so parameters with no text at all read "||" and a lone
// database "x" reads "|x|".
inline std::string TextOf(const zu::kestro::config::DatabaseParams& d) {
    return Narrow(d.computer) + "|" + Narrow(d.database) + "|" + Narrow(d.path);
}

inline std::string TextOf(const zu::vor::RelTime& t) {
    char text[32];
    // %g drops trailing zeros and keeps six significant digits: 1.0 becomes "1s" and 0.5 becomes
    // "0.5s", but 1234567 becomes "1.23457e+06s", so long durations lose precision in the
    // comparison.
    std::snprintf(text, sizeof text, "%gs", t.toDouble());
    return text;
}

// Calls that change the configuration by id go through record, or through made when they return a
// new id. Both look in failing under the bare method name, so an entry for "newProcess" leaves
// newProcess2 working.
class RecordingConfiguration : public zu::kestro::config::IConfiguration2, public zu::kestro::IGetInterface {
public:
    using WideString = zu::vor::WideString;
    using WendoURL = zu::vor::WendoURL;
    using DatabaseParams = zu::kestro::config::DatabaseParams;
    using RelTime = zu::vor::RelTime;
    using ACL = zu::security::ACL;

    // Without it the configuration has no interface 1010.
    explicit RecordingConfiguration(bool withSettings = true) : withSettings(withSettings) {}

    // Lines stand in call order. A test may compare them whole or cut them at the first "(" to
    // count calls by name, so the name has to come first in each recorded call.
    Calls calls;
    // The named call throws what the function throws, after it was recorded.
    std::map<std::string, std::function<void()>> failing;

    zu::vor::Interface* getInterface(std::uint32_t id) override {
        // The pointer is converted by way of the IConfiguration2 base, so a caller that casts the
        // result back to that interface reaches the right part of this object, which has two
        // bases. Other ids give null.
        return id == zu::kestro::k_IConfiguration2ID && withSettings
                   ? static_cast<zu::kestro::config::IConfiguration2*>(this)
                   : nullptr;
    }

    // Answers with the classes member, which nothing here fills, so the caller sees an empty list.
    // The query leaves no line in calls.
    const zu::vor::Vector<zu::kestro::config::MonadClassRecord>& getClassInfo() const override {
        return classes;
    }
    void beginUpdates(std::uint32_t type) override {
        record("beginUpdates", "beginUpdates(" + N(type) + ")");
    }
    void endUpdates(std::uint32_t type) override { record("endUpdates", "endUpdates(" + N(type) + ")"); }

    std::uint32_t newProcess(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                             bool eventLogging, const DatabaseParams& eventDatabase, const RelTime& duration,
                             std::uint32_t plugIn, std::uint32_t saveMinutes, std::uint32_t type) override {
        // The process fields come from processText, shared with the three other process calls, so
        // a change of its format alters the expected lines of all four.
        return made("newProcess", "newProcess(" + Narrow(name) + ", " +
                                      processText(logging, loggingDatabase, eventLogging, eventDatabase,
                                                  duration, plugIn, saveMinutes) +
                                      ", " + N(type) + ")");
    }
    std::uint32_t newProcess2(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                              bool eventLogging, const DatabaseParams& eventDatabase, const RelTime& duration,
                              std::uint32_t plugIn, std::uint32_t saveMinutes, const VarData& settings,
                              std::uint32_t type) override {
        // The settings stand between the save minutes and the type, following the parameter order.
        return made("newProcess2", "newProcess2(" + Narrow(name) + ", " +
                                       processText(logging, loggingDatabase, eventLogging, eventDatabase,
                                                   duration, plugIn, saveMinutes) +
                                       ", " + TextOf(settings) + ", " + N(type) + ")");
    }
    void modifyProcess(std::uint32_t id, bool logging, const DatabaseParams& loggingDatabase,
                       bool eventLogging, const DatabaseParams& eventDatabase, const RelTime& duration,
                       std::uint32_t plugIn, std::uint32_t saveMinutes, std::uint32_t type) override {
        // Changes return nothing and so take no id. The id passed in is written as it stands,
        // without a check that it was handed out before.
        record("modifyProcess", "modifyProcess(" + N(id) + ", " +
                                    processText(logging, loggingDatabase, eventLogging, eventDatabase,
                                                duration, plugIn, saveMinutes) +
                                    ", " + N(type) + ")");
    }
    void modifyProcess2(std::uint32_t id, bool logging, const DatabaseParams& loggingDatabase,
                        bool eventLogging, const DatabaseParams& eventDatabase, const RelTime& duration,
                        std::uint32_t plugIn, std::uint32_t saveMinutes, const VarData& settings,
                        std::uint32_t type) override {
        record("modifyProcess2", "modifyProcess2(" + N(id) + ", " +
                                     processText(logging, loggingDatabase, eventLogging, eventDatabase,
                                                 duration, plugIn, saveMinutes) +
                                     ", " + TextOf(settings) + ", " + N(type) + ")");
    }
    std::uint32_t newMonad(std::uint32_t parent, const WideString& name, const WideString& className,
                           const VarData& attributes, const VarData& state, std::uint32_t type,
                           bool classMonad) override {
        // A monad under parent 1, second to be made, reads "newMonad(1, Level, Tag, ..., true) ->
        // 2", with the attributes and the state in place of the dots.
        return made("newMonad", "newMonad(" + N(parent) + ", " + Narrow(name) + ", " + Narrow(className) +
                                    ", " + TextOf(attributes) + ", " + TextOf(state) + ", " + N(type) + ", " +
                                    (classMonad ? "true" : "false") + ")");
    }
    void modifyMonad(std::uint32_t id, const WideString& className, const VarData& attributes,
                     const VarData& state, std::uint32_t type) override {
        record("modifyMonad", "modifyMonad(" + N(id) + ", " + Narrow(className) + ", " + TextOf(attributes) +
                                  ", " + TextOf(state) + ", " + N(type) + ")");
    }
    std::uint32_t newFolder(std::uint32_t parent, const WideString& name, std::uint32_t type) override {
        return made("newFolder", "newFolder(" + N(parent) + ", " + Narrow(name) + ", " + N(type) + ")");
    }
    std::uint32_t addConnection(const WendoURL& source, std::uint32_t monad, const WendoURL& item,
                                std::uint32_t type) override {
        // Connections draw from the same counter as processes, folders and monads, so adding one
        // shifts the ids of whatever is made after it.
        return made("addConnection", "addConnection(" + Narrow(source.getText()) + ", " + N(monad) + ", " +
                                         Narrow(item.getText()) + ", " + N(type) + ")");
    }
    void removeNode(std::uint32_t id, bool save, std::uint32_t type) override {
        record("removeNode", "removeNode(" + N(id) + ", " + (save ? "true" : "false") + ", " + N(type) + ")");
    }
    void removeObject(std::uint32_t id, std::uint32_t type) override {
        record("removeObject", "removeObject(" + N(id) + ", " + N(type) + ")");
    }
    void moveNode(std::uint32_t id, std::uint32_t parent, std::uint32_t type) override {
        record("moveNode", "moveNode(" + N(id) + ", " + N(parent) + ", " + N(type) + ")");
    }
    void renameNode(std::uint32_t id, const WideString& name, std::uint32_t type) override {
        record("renameNode", "renameNode(" + N(id) + ", " + Narrow(name) + ", " + N(type) + ")");
    }
    void setACL(std::uint32_t id, const ACL& acl, std::uint32_t type) override {
        record("setACL", "setACL(" + N(id) + ", " + TextOf(acl) + ", " + N(type) + ")");
    }
    void loadSystemProcess(const VarData& configurations, const ACL& acl, std::uint32_t type) override {
        // Takes no id, so a process made after this call can still be number 1.
        record("loadSystemProcess",
               "loadSystemProcess(" + TextOf(configurations) + ", " + TextOf(acl) + ", " + N(type) + ")");
    }

    // The forms by path and the readers are not the storage binding's: a call is a fault.
    void modifyProcess(const WideString&, bool, const DatabaseParams&, bool, const DatabaseParams&,
                       const RelTime&, std::uint32_t, std::uint32_t, std::uint32_t) override {
        unexpected("modifyProcess by name");
    }
    void modifyProcess2(const WideString&, bool, const DatabaseParams&, bool, const DatabaseParams&,
                        const RelTime&, std::uint32_t, std::uint32_t, const VarData&,
                        std::uint32_t) override {
        unexpected("modifyProcess2 by name");
    }
    std::uint32_t newMonad(const WendoURL&, const WideString&, const WideString&, const VarData&,
                           const VarData&, std::uint32_t, bool) override {
        // Returning the result of unexpected satisfies the return type, although that call throws
        // before there is a value.
        return unexpected("newMonad by path");
    }
    void modifyMonad(const WendoURL&, const WideString&, const VarData&, const VarData&,
                     std::uint32_t) override {
        unexpected("modifyMonad by path");
    }
    std::uint32_t newFolder(const WendoURL&, const WideString&, std::uint32_t) override {
        return unexpected("newFolder by path");
    }
    std::uint32_t addConnection(const WendoURL&, const WendoURL&, const WendoURL&, std::uint32_t) override {
        return unexpected("addConnection by path");
    }
    void removeConnection(const WendoURL&, const WendoURL&, const WendoURL&, std::uint32_t) override {
        unexpected("removeConnection");
    }
    void removeNode(const WendoURL&, bool, std::uint32_t) override { unexpected("removeNode by path"); }
    void moveNode(const WendoURL&, const WendoURL&, std::uint32_t) override {
        unexpected("moveNode by path");
    }
    void renameNode(const WendoURL&, const WideString&, std::uint32_t) override {
        unexpected("renameNode by path");
    }
    void setACL(const WendoURL&, const ACL&, std::uint32_t) override { unexpected("setACL by path"); }
    const ACL& getACL(const WendoURL&) override {
        unexpected("getACL");
        // Not reached, since unexpected throws. The function returns a reference, so the statement
        // has to name an object that outlives the call.
        return acl;
    }
    const ACL& getACL(std::uint32_t) override {
        unexpected("getACL");
        return acl;
    }

private:
    static std::string N(std::uint32_t n) { return std::to_string(n); }
    static std::string processText(bool logging, const DatabaseParams& loggingDatabase, bool eventLogging,
                                   const DatabaseParams& eventDatabase, const RelTime& duration,
                                   std::uint32_t plugIn, std::uint32_t saveMinutes) {
        // The first operand is made a std::string because two plain character pointers can't be
        // added. With logging on, events off, empty databases, one second, plug-in 3 and no save
        // minutes the result is "true, ||, false, ||, 1s, 3, 0".
        return std::string(logging ? "true" : "false") + ", " + TextOf(loggingDatabase) + ", " +
               (eventLogging ? "true" : "false") + ", " + TextOf(eventDatabase) + ", " + TextOf(duration) +
               ", " + N(plugIn) + ", " + N(saveMinutes);
    }
    void record(const std::string& name, const std::string& line) {
        // The line is stored before the lookup, so a call that is made to throw still shows in
        // calls. A function in failing that returns normally lets the call go on as usual.
        calls.push_back(line);
        const auto f = failing.find(name);
        if (f != failing.end())
            f->second();
    }
    std::uint32_t made(const std::string& name, const std::string& line) {
        // When this throws, the line gets no " -> " suffix and the counter stays put, so the next
        // object made receives the id the failed one would have had.
        record(name, line);
        // Relies on the line just recorded still being the last. A function in failing that called
        // back into this configuration and returned would move the suffix to another line.
        calls.back() += " -> " + N(nextId);
        return nextId++;
    }
    std::uint32_t unexpected(const std::string& what) {
        // Recorded as well as thrown, so the call remains visible in calls even if the code under
        // test catches the exception. The failing map isn't consulted here.
        calls.push_back("unexpected " + what);
        throw std::logic_error(what);
    }

    bool withSettings;
    // One counter serves every kind of object and starts at 1, so 0 isn't handed out as the id of
    // a new object.
    std::uint32_t nextId = 1;
    zu::vor::Vector<zu::kestro::config::MonadClassRecord> classes;
    ACL acl{false, true};
};

// The host of the storage plug-in: a real queue factory and main queue; events recorded as
// "<type> <text>" with type 0 Information, 2 Error.
class RecordingHost : public zu::kestro::plugin::IPlugInRx2 {
public:
    // The configuration is borrowed, not owned, and must outlive the use the plug-in makes of it
    // through this host.
    explicit RecordingHost(zu::kestro::config::IConfiguration* configuration) : configuration(configuration) {
        // The factory is a member and so already constructed when the body runs, which is why the
        // queue can be made here.
        queue = factory.newQueue(false, -1);
    }
    // The destructor body runs before the members are destroyed, so the queue is released while
    // its factory still exists. A plug-in using this host should be gone by then, since it may
    // hold the queue's id.
    ~RecordingHost() override { queue->release(); }

    // Delivers what the main queue holds.
    void drain() {
        // Emptiness is tested again after each round, so messages posted while others are handled
        // are delivered too. A handler that kept posting to this queue would keep the loop from
        // ending.
        while (!queue->isEmpty())
            queue->process();
    }

    zu::kestro::message::IQueueFactory* getIQueueFactory() override { return &factory; }
    std::uint32_t getKestroQueueID() override { return queue->getID(); }
    // Null here and in the getters below marks services this host doesn't offer, so code run
    // against it has to manage without them.
    zu::kestro::IConnect* getIConnect() override { return nullptr; }
    zu::kestro::IItemBrowser* getIItemBrowser() override { return nullptr; }
    zu::kestro::plugin::INodeObserverFactory* getNodeObserverFactory() override { return nullptr; }
    zu::kestro::plugin::ISecurity* getISecurity() override { return nullptr; }
    zu::kestro::plugin::IProcess* getIProcess() override { return nullptr; }
    zu::vor::Interface* getAlarmSystemInterface() override { return nullptr; }
    zu::kestro::timer::TimerQ& getTimerQueue() override { return timerQueue; }
    void reportSystemEvent(zu::vor::osdep::EventLogger::EventType type,
                           const zu::vor::WideString& text) override {
        // The type is written as its enumerator's number, so a loaded process gives "0 \\.\Plant:
        // Loaded process." and expected texts depend on those numeric values.
        events.push_back(std::to_string(static_cast<int>(type)) + " " + Narrow(text));
    }
    // Registrations are dropped without a trace, so a test can't tell from the host whether one
    // was made.
    void registerInterface(zu::vor::Interface*, std::uint32_t) override {}
    zu::kestro::config::IConfiguration* getIConfiguration() override { return configuration; }

    std::vector<std::string> events;
    zu::kestro::config::IConfiguration* configuration;
    zu::kestro::message::QueueFactory factory;
    // Null only until the constructor body assigns it. The host holds the reference that its
    // destructor gives back.
    zu::kestro::message::IProcessor* queue = nullptr;
    zu::kestro::timer::TimerQ timerQueue{nullptr};
};

} // namespace zelload
