// Fakes around the configuration subsystem for its services' tests: a host that records its
// events and may offer further interfaces, a serial-port module, fresh configuration types, configuration
// plug-ins and security receivers that write into a shared log, and credentials whose live count is kept.
#pragma once

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/IPortOverlord.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/plugin/IConfigurationPlugIn.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/kestro/plugin/ISecurityRx.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/security/ICredentials.h"
#include "zu/vor/RefCounted.h"

#include "TreeFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {

using Log = std::vector<std::string>;

// The type registry lives as long as the executable: every test registers types of its own.
inline std::uint32_t FreshType() {
    // One counter serves the whole program, because it is a local static of an inline function. It
    // is raised before it is returned, so the first type is 7010 and the next 7020. The steps of
    // ten leave room for a test to derive an id between two of them.
    static std::uint32_t next = 7000;
    return next += 10;
}

// A serial-port module whose factory is 0x3000; it counts the questions.
class Overlord : public IPortOverlord {
public:
    IPortFactory* getPortFactory() override {
        ++asked;
        // The address is only a marker to compare; there is no object behind it, so nothing may
        // call through it.
        return reinterpret_cast<IPortFactory*>(0x3000);
    }
    // Does not delete, because the test that uses the module keeps it on the stack.
    void release() override {}
    int asked = 0;
};

class FakeHost : public plugin::IPlugInRx2 {
public:
    struct Event {
        zu::vor::osdep::EventLogger::EventType type;
        std::string text;
    };

    message::IQueueFactory* getIQueueFactory() override { return queueFactory; }
    std::uint32_t getKestroQueueID() override { return queueID; }
    IConnect* getIConnect() override { return nullptr; }
    IItemBrowser* getIItemBrowser() override { return nullptr; }
    plugin::INodeObserverFactory* getNodeObserverFactory() override { return nullptr; }
    plugin::ISecurity* getISecurity() override { return nullptr; }
    plugin::IProcess* getIProcess() override { return nullptr; }
    zu::vor::Interface* getAlarmSystemInterface() override { return alarmSystem; }
    timer::TimerQ& getTimerQueue() override { return timerQueue; }
    void reportSystemEvent(zu::vor::osdep::EventLogger::EventType type,
                           const zu::vor::WideString& text) override {
        // The text is kept as a std::string of the host's own, so a test can compare it after the
        // call has ended.
        events.push_back({type, Text(text)});
    }
    void registerInterface(zu::vor::Interface*, std::uint32_t) override {}
    IConfiguration* getIConfiguration() override { return nullptr; }

    // Like the alarm system below, this is a marker address to compare and not to follow.
    message::IQueueFactory* queueFactory = reinterpret_cast<message::IQueueFactory*>(0x1000);
    std::uint32_t queueID = 17;
    zu::vor::Interface* alarmSystem = reinterpret_cast<zu::vor::Interface*>(0x2000);
    // This is a real object, because getTimerQueue returns a reference and has no null to give.
    timer::TimerQ timerQueue{nullptr};
    std::vector<Event> events;
};

// A host that also answers further interfaces by id.
class InterfaceHost : public FakeHost, public IGetInterface {
public:
    zu::vor::Interface* getInterface(std::uint32_t id) override {
        // The id is noted before the answer is chosen, so ids that get null are recorded as well.
        asked.push_back(id);
        return id == 77 ? this : nullptr;
    }
    std::vector<std::uint32_t> asked;
};

// A configuration plug-in of its own type; each call is logged as "<name> <call>". onCommit runs
// inside commit, after the entry.
class FakeConfigurationPlugIn : public plugin::IConfigurationPlugIn {
public:
    FakeConfigurationPlugIn(Log& log, const std::string& name, std::uint32_t type, std::uint32_t capabilities)
        : log(log), name(name), info{type, capabilities, type} {
        // Registering happens on construction, so a type id for which no plug-in was made stays
        // unknown to the registry. The test of failing commits relies on that.
        ConfigTypeInfo::registerType(info);
    }

    zu::vor::WideString getName() override { return zu::vor::WideString(name.c_str()); }
    plugin::PlugInType getType() override { return plugin::k_ConfigurationPlugIn; }
    // Only logs: the fixture owns the plug-in through a unique_ptr, and a delete here would free
    // it twice.
    void release() override { log.push_back(name + " release"); }
    void getTypes(zu::vor::Vector<plugin::PlugInType>& types) override {
        types.push_back(plugin::k_ConfigurationPlugIn);
    }
    std::uint32_t getID() override { return info.typeId; }
    const ConfigTypeInfo& getConfigInfo() override { return info; }
    void loadInitialConfig() override {
        log.push_back(name + " load");
        // Calling an empty std::function throws std::bad_function_call, so the hook is tested
        // first. The entry is already in the log by then, even if the hook throws.
        if (onLoad) {
            onLoad();
        }
    }
    void saveState(std::uint32_t objectId, const VarData&) override {
        log.push_back(name + " save " + std::to_string(objectId));
    }
    void commit() override {
        log.push_back(name + " commit");
        if (onCommit) {
            onCommit();
        }
    }
    void preformOperation(std::uint32_t, const VarData&) override {}

    Log& log;
    std::string name;
    ConfigTypeInfo info;
    std::function<void()> onLoad;
    std::function<void()> onCommit;
};

class FakeReceiver : public plugin::ISecurityRx {
public:
    FakeReceiver(Log& log, const std::string& name) : log(log), name(name) {}
    void clientUserChanged(const zu::security::CredentialsPtr& user) override { record("client", user); }
    void alarmUserChanged(const zu::security::CredentialsPtr& user) override { record("alarm", user); }

    // Runs at the end of either callback, after the entry. Tests use it to unsubscribe another
    // receiver or to throw in the middle of a round.
    std::function<void()> onChange;

private:
    void record(const std::string& which, const zu::security::CredentialsPtr& user) {
        // A dropped user arrives as a null pointer and is written as "null", so receiver r logs "r
        // client null".
        log.push_back(name + " " + which + " " + (user ? Text(user->getName()) : std::string("null")));
        if (onChange) {
            onChange();
        }
    }

    Log& log;
    std::string name;
};

class FakeCredentials : public zu::vor::RefCountedImplementation<zu::security::ICredentials,
                                                                 zu::vor::RefCountedThreadUnsafePolicy> {
public:
    // An aggregate, so that tests can write credentials as a brace list in this order: kind,
    // flags, type, name, id, data.
    struct Fields {
        std::uint32_t kind;
        std::uint32_t flags;
        std::uint32_t type;
        // Only the pointer is kept, so the characters must outlive the credentials; the tests pass
        // string literals.
        const char16_t* name;
        zu::vor::Guid id;
        std::vector<std::uint8_t> data;
    };

    // The count goes up here and down in the destructor, so zero at the end of a test shows that
    // every holder has let go.
    explicit FakeCredentials(const Fields& fields) : fields(fields) { ++live(); }
    ~FakeCredentials() override { --live(); }

    zu::vor::WideString getName() const override { return fields.name; }
    zu::vor::Guid getId() const override { return fields.id; }
    std::uint32_t getFlags() const override { return fields.flags; }
    void reserved1() override {}
    void reserved2() override {}
    zu::vor::Vector<std::uint8_t> getData() const override {
        zu::vor::Vector<std::uint8_t> bytes;
        for (std::uint8_t b : fields.data) {
            bytes.push_back(b);
        }
        return bytes;
    }
    std::uint32_t getKind() const override { return fields.kind; }
    std::uint32_t getType() const override { return fields.type; }

    static int& live() {
        static int count = 0;
        return count;
    }

    // The reference added here is the one the returned pointer has to give back. A missing or an
    // extra one would show in live(), which the fixture expects to be zero after each test.
    static zu::security::CredentialsPtr make(const Fields& fields) {
        FakeCredentials* made = new FakeCredentials(fields);
        made->addRef();
        return zu::security::CredentialsPtr(made);
    }

private:
    Fields fields;
};

} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
