/*
 * Builds real PlugInLoader objects over two sources of fake plug-ins: the carried entries defined
 * here, steered by one global setup each, and modules stocked as files in the system directory.
 * Constructing a loader runs the entries; the tests then compare its maps, the events given to
 * RecordingHost, the registered configuration types and the open counts of the modules. Carried
 * plug-ins and modules write to one shared log, from which the order of loading and release is
 * read. Reset must come before the setups are changed and the loader is made, as it restores all
 * of these to their defaults.
 */
#include "zu/kestro/main/PlugInLoader.h"

#include "support/SystemDirectory.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/ConfigTypeInfoTest.h"
#include "zu/kestro/main/PlugInLoaderTest.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"
#include "zu/kestro/plugin/IConfigurationPlugIn.h"
#include "zu/kestro/plugin/IDataLoggerPlugIn.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/kestro/plugin/IRealTimeClientPlugIn.h"
#include "zu/kestro/plugin/IRealTimeServerPlugIn.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/vor/StringBase.h"

#include "vxSymbolsTest.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using zu::kestro::config::ConfigTypeInfo;
using zu::kestro::config::ConfigTypeInfoTestAccess;
using zu::kestro::main::PlugInLoader;
using zu::kestro::main::PlugInLoaderTestAccess;
using zu::vor::WideString;
using zu::vor::osdep::EventLogger;
namespace plugin = zu::kestro::plugin;

namespace {

// What the plug-ins, carried or in modules, tell: "entry:<word>", "release:<word>" (for a module
// with " open=<its module's open handles>"). Never freed: plug-ins left at the end of the process
// are released while it ends.
std::vector<std::string>& Log() {
    static auto* log = new std::vector<std::string>;
    return *log;
}

const std::string k_SystemDirectory = "/c/zu-rt/system";

// The word "seven" gives "/c/zu-rt/system/zu_kestro_plugin_seven.out". Events reported by the
// loader start with this same path, so the tests also use it as a key.
std::string ModulePath(const std::string& word) {
    return k_SystemDirectory + "/zu_kestro_plugin_" + word + ".out";
}

// The target path is turned into the host's path first, as the count is asked for by host file.
std::uint32_t OpenCount(const std::string& word) {
    return vxtest::libraryOpenCount(zuRtHostPath(ModulePath(word).c_str()).c_str());
}

// Works unit by unit: a character outside ASCII becomes '?', and one stored as a surrogate pair
// becomes two.
std::string Narrow(const WideString& text) {
    std::string narrow;
    for (const char16_t unit : text) {
        narrow += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return narrow;
}

} // namespace

// Has C linkage and stands outside the unnamed namespace, so that modules can refer to it by its
// plain name.
extern "C" void zuPlugInTestLog(const char* word, const char* event) {
    std::string line = std::string(event) + ":" + word;
    if (std::string(event) == "release") {
        // Counted at the moment of the release, which shows whether the module is still open while
        // its plug-in's code runs. A good line reads "release:seven open=1".
        line += " open=" + std::to_string(OpenCount(word));
    }
    Log().push_back(line);
}

namespace {

// What a carried entry answers: a plug-in of its kind, null, a plug-in of another kind, or a
// standard exception.
enum class Carried { OfKind, Null, OtherKind, Throws };

// The tests set mode and releaseThrows before the loader is made; host goes the other way and
// holds what the entry was given.
struct CarriedSetup {
    Carried mode = Carried::OfKind;
    bool releaseThrows = false;
    plugin::IPlugInRx* host = nullptr;
};
CarriedSetup g_server, g_client, g_storage;

// One body for the three carried kinds, differing in the interface they implement. The word names
// the entry that made the plug-in, not its kind, so a client answered by the server entry still
// logs "release:server".
template <typename Base>
class FakeCarried : public Base {
public:
    FakeCarried(const char* word, const char16_t* name, plugin::PlugInType type, bool releaseThrows)
        : m_word(word), m_name(name), m_type(type), m_releaseThrows(releaseThrows) {}
    // Must be virtual, since release deletes the derived object through this class.
    virtual ~FakeCarried() = default;

    WideString getName() override { return WideString(m_name); }
    plugin::PlugInType getType() override { return m_type; }
    void release() override {
        Log().push_back(std::string("release:") + m_word);
        // Copied out because the member is gone after the delete. The throw comes last, so even a
        // failing release has logged itself and freed the object.
        const bool fail = m_releaseThrows;
        delete this;
        if (fail) {
            throw std::runtime_error("release failed");
        }
    }

private:
    const char* m_word;
    const char16_t* m_name;
    plugin::PlugInType m_type;
    bool m_releaseThrows;
};

// Supplies no id of its own; the loader is expected to enter it under 20000, which goes with its
// name.
class FakeServer : public FakeCarried<plugin::IRealTimeServerPlugIn> {
public:
    FakeServer(const char* word, bool releaseThrows)
        : FakeCarried(word, u"WendoRTServer", plugin::k_RealTimeServerPlugIn, releaseThrows) {}
    void registerProcess(const WideString&) override {}
    void unregisterProcess(const WideString&) override {}
};

// Entered under 10000 by its name, and also used as the wrong kind for the server and storage
// entries.
class FakeClient : public FakeCarried<plugin::IRealTimeClientPlugIn> {
public:
    FakeClient(const char* word, bool releaseThrows)
        : FakeCarried(word, u"WendoRTClient", plugin::k_RealTimeClientPlugIn, releaseThrows) {}
    zu::kestro::IDataItem* getDataItem(const zu::vor::WendoURL&, zu::kestro::StreamDataType&,
                                       std::uint32_t&) override {
        return nullptr;
    }
};

// Its record is told apart from any default by its priority.
const ConfigTypeInfo k_StorageRecord{400, 3, 321};

// Unlike the other two it tells its id, 400, and its kinds itself, and brings a record whose
// priority of 321 can be recognized after registration.
class FakeStorage : public FakeCarried<plugin::IConfigurationPlugIn> {
public:
    FakeStorage(const char* word, bool releaseThrows)
        : FakeCarried(word, u"ZEL", plugin::k_ConfigurationPlugIn, releaseThrows) {}
    void getTypes(zu::vor::Vector<plugin::PlugInType>& types) override {
        types.push_back(plugin::k_ConfigurationPlugIn);
    }
    std::uint32_t getID() override { return 400; }
    // The record is a constant outside the object, so the reference stays valid after the plug-in
    // has been released.
    const ConfigTypeInfo& getConfigInfo() override { return k_StorageRecord; }
    void loadInitialConfig() override {}
    void saveState(std::uint32_t, const VarData&) override {}
    void commit() override {}
    void preformOperation(std::uint32_t, const VarData&) override {}
};

// Shared body of the three carried entries. OtherKind is a complete plug-in that does not fit the
// entry; it enters no map but still has to be released by the loader.
template <typename OfKind, typename OtherKind>
plugin::IPlugIn* CarriedEntry(CarriedSetup& setup, const char* word, plugin::IPlugInRx* host) {
    // Done before the mode is looked at, so the host can be checked even when the entry answers
    // null or throws.
    setup.host = host;
    switch (setup.mode) {
    case Carried::OfKind:
        return new OfKind(word, setup.releaseThrows);
    case Carried::OtherKind:
        return new OtherKind(word, setup.releaseThrows);
    case Carried::Throws:
        throw std::runtime_error("carried plug-in failed");
    case Carried::Null:
        break;
    }
    return nullptr;
}

} // namespace

// Defined with external C linkage under the exact entry name, because the loader's carried
// plug-ins are bound by the linker and not looked up in a module.
extern "C" plugin::IPlugIn* zu_kestro_plugin_WendoRTServer_GetPlugInInterface(plugin::IPlugInRx* host) {
    return CarriedEntry<FakeServer, FakeClient>(g_server, "server", host);
}

extern "C" plugin::IPlugIn* zu_kestro_plugin_WendoRTClient_GetPlugInInterface(plugin::IPlugInRx* host) {
    return CarriedEntry<FakeClient, FakeServer>(g_client, "client", host);
}

extern "C" plugin::IPlugIn* zu_kestro_plugin_zel_GetPlugInInterface(plugin::IPlugInRx* host) {
    return CarriedEntry<FakeStorage, FakeClient>(g_storage, "storage", host);
}

namespace {

// The engine as the loader sees it: a host that records the system events it is given.
class RecordingHost : public plugin::IPlugInRx3 {
public:
    struct Event {
        EventLogger::EventType type;
        std::string text;
    };

    zu::kestro::message::IQueueFactory* getIQueueFactory() override { return nullptr; }
    std::uint32_t getKestroQueueID() override { return 0; }
    zu::kestro::IConnect* getIConnect() override { return nullptr; }
    zu::kestro::IItemBrowser* getIItemBrowser() override { return nullptr; }
    plugin::INodeObserverFactory* getNodeObserverFactory() override { return nullptr; }
    plugin::ISecurity* getISecurity() override { return nullptr; }
    plugin::IProcess* getIProcess() override { return nullptr; }
    zu::vor::Interface* getAlarmSystemInterface() override { return nullptr; }
    zu::kestro::timer::TimerQ& getTimerQueue() override { return m_timerQueue; }
    // Kept as narrow text so that it can be compared with the expected strings and printed when a
    // test fails.
    void reportSystemEvent(EventLogger::EventType type, const WideString& text) override {
        events.push_back({type, Narrow(text)});
    }
    void registerInterface(zu::vor::Interface*, std::uint32_t) override {}
    zu::kestro::config::IConfiguration* getIConfiguration() override { return nullptr; }
    plugin::INodeObserverFactory2* getNodeObserverFactory2() override { return nullptr; }

    std::vector<Event> events;

private:
    // getTimerQueue returns a reference, so a real object is needed where the other getters can
    // answer null.
    zu::kestro::timer::TimerQ m_timerQueue{nullptr};
};

// Writes a map as "id=name" pairs in id order, such as "7000=dual 20000=WendoRTServer". It calls
// getName on each plug-in, so the loader must still be alive.
template <typename Map>
std::string MapText(const Map& map) {
    std::string text;
    for (const auto& entry : map) {
        text +=
            (text.empty() ? "" : " ") + std::to_string(entry.first) + "=" + Narrow(entry.second->getName());
    }
    return text;
}

// Keeps the order of the lines and cuts the prefix off: with "release:", the line "release:seven
// open=1" becomes "seven open=1".
std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> matching;
    for (const std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            matching.push_back(line.substr(prefix.size()));
        }
    }
    return matching;
}

// The system directory holds exactly the modules named, copied from the store the build fills.
void StockSystemDirectory(const std::vector<std::string>& words) {
    std::vector<std::string> files;
    for (const std::string& word : words) {
        files.push_back("zu_kestro_plugin_" + word + ".out");
    }
    testsupport::StockSystemDirectory(files);
}

class PlugInLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { Reset({}); }
    void TearDown() override {
        // The unloader runs first, so that no module is still open when its file is taken out of
        // the directory.
        PlugInLoaderTestAccess::runUnloader();
        StockSystemDirectory({});
    }

    // Also called inside the tests, once per case in the table. It overwrites the three setups, so
    // a mode set before it would be lost.
    void Reset(const std::vector<std::string>& modules) {
        g_server = g_client = g_storage = CarriedSetup();
        ConfigTypeInfoTestAccess::reset();
        StockSystemDirectory(modules);
        Log().clear();
    }
};

// What ConfigTypeInfo should answer for one type after loading. A type without a record has
// priority 0 and does not save state.
struct TypeRecord {
    std::uint32_t type;
    std::uint32_t priority; // 0: not registered
    bool savesState;
};

struct ModuleEvent {
    const char* word;
    const char* text; // after the module's path
};

const char* const k_Carried = "20000=WendoRTServer";
const char* const k_CarriedClient = "10000=WendoRTClient";
const char* const k_CarriedStorage = "400=ZEL";

// Takes each case through a loader's whole life: construction, the state after loading,
// destruction, and finally the unloading of the modules. Carried plug-ins come first and the first
// holder of an id keeps it: "lowserver" also belongs to 20000, so it shows up as
// "20000=wendortserver" only where the carried server answers null.
TEST_F(PlugInLoaderTest, CarriedPlugInsAndModulesEnterTheirMaps) {
    const struct Case {
        const char* name;
        Carried server, client, storage;
        std::vector<std::string> modules;
        // "id=name ...", in id order; "%first" is the name of the first module whose entry ran.
        const char* serverMap;
        // Both "strangera" and "strangerb" fall under id 0, where the first one stays. Which of
        // them that is depends on the directory's order, hence the placeholder.
        const char* clientMap;
        const char* configurationMap;
        std::vector<ModuleEvent> events;
        // Modules whose plug-in stays loaded; the others are unloaded again while loading.
        std::vector<std::string> loaded;
        // Releases while loading.
        std::vector<std::string> releasedWhileLoading;
        // Types to look up after loading, not a full list. The "dual" case expects 700 for type
        // 7000 next to the carried 321 for type 400.
        std::vector<TypeRecord> types;
    } cases[] = {
        {"empty directory",
         Carried::OfKind,
         Carried::OfKind,
         Carried::OfKind,
         {},
         k_Carried,
         k_CarriedClient,
         k_CarriedStorage,
         {},
         {},
         {},
         {{400, 321, true}}},
        {"carried entries answer null",
         Carried::Null,
         Carried::Null,
         Carried::Null,
         {},
         "",
         "",
         "",
         {},
         {},
         {},
         {{400, 0, false}}},
        {"carried entries answer another kind",
         Carried::OtherKind,
         Carried::OtherKind,
         Carried::OtherKind,
         {},
         "",
         "",
         "",
         {},
         {},
         {},
         {{400, 0, false}}},
        {"lower-case server name without IPlugIn2",
         Carried::OfKind,
         Carried::OfKind,
         Carried::OfKind,
         {"lowserver"},
         k_Carried,
         k_CarriedClient,
         k_CarriedStorage,
         {},
         {"lowserver"},
         {},
         {}},
        {"lower-case server name, no carried server",
         Carried::Null,
         Carried::OfKind,
         Carried::OfKind,
         {"lowserver"},
         "20000=wendortserver",
         k_CarriedClient,
         k_CarriedStorage,
         {},
         {"lowserver"},
         {},
         {}},
        {"two names outside the table",
         Carried::OfKind,
         Carried::OfKind,
         Carried::OfKind,
         {"strangera", "strangerb"},
         k_Carried,
         "0=%first 10000=WendoRTClient",
         k_CarriedStorage,
         {},
         {"strangera", "strangerb"},
         {},
         {}},
        {"kinds 2 and 3 with both interfaces",
         Carried::OfKind,
         Carried::OfKind,
         Carried::OfKind,
         {"dual"},
         "7000=dual 20000=WendoRTServer",
         k_CarriedClient,
         "400=ZEL 7000=dual",
         {},
         {"dual"},
         {},
         {{400, 321, true}, {7000, 700, true}}},
        {"kind 7",
         Carried::OfKind,
         Carried::OfKind,
         Carried::OfKind,
         {"seven"},
         k_Carried,
         k_CarriedClient,
         k_CarriedStorage,
         {},
         {"seven"},
         {},
         {{7007, 0, false}}},
        {"claimed kinds without their interfaces",
         Carried::OfKind,
         Carried::OfKind,
         Carried::OfKind,
         {"liar"},
         k_Carried,
         k_CarriedClient,
         k_CarriedStorage,
         {{"liar", ": Unable to get IRealTimeServerPlugIn interface, the plug-In will not recive "
                   "IRealTimeServerPlugIn callbacks"},
          {"liar", ": Unable to get IRealTimeClientPlugIn interface, the plug-In will not recive "
                   "IRealTimeClientPlugIn callbacks"},
          {"liar", ": Unable to get IDataLoggerPlugIn interface, the plug-In will not recive "
                   "IDataLoggerPlugIn callbacks"},
          {"liar", ": Unable to get IConfigurationPlugIn interface, the plug-In will not recive "
                   "IConfigurationPlugIn callbacks"}},
         {"liar"},
         {},
         {{7100, 0, false}}},
        {"modules that fail, and one that loads",
         Carried::OfKind,
         Carried::OfKind,
         Carried::OfKind,
         {"noentry", "nullentry", "throwing", "badkinds", "seven"},
         k_Carried,
         k_CarriedClient,
         k_CarriedStorage,
         {{"noentry", ": Failure to load plugin: SharedLibrary::getFunctionPointer failed"},
          {"nullentry",
           ": Failure to load plugin: Unexpected Error: Unable to get the Interface from the plug-in."},
          {"throwing", ": Failure to load plugin: the plug-in refused to start"},
          {"badkinds", ": Failure to load plugin: no kinds to give"}},
         {"seven"},
         {"badkinds open=1"},
         {{7200, 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.modules);
        g_server.mode = c.server;
        g_client.mode = c.client;
        g_storage.mode = c.storage;
        // Declared before the loader so that it outlives it, even when an ASSERT leaves the test
        // early.
        RecordingHost host;

        // Held by pointer so that the loader can be destroyed in the middle of the case and its
        // releases observed.
        auto loader = std::make_unique<PlugInLoader>(&host);

        // The entries receive the host as IPlugInRx, so the comparison uses the pointer after the
        // same conversion.
        plugin::IPlugInRx* const rx = &host;
        EXPECT_EQ(rx, g_server.host);
        EXPECT_EQ(rx, g_client.host);
        EXPECT_EQ(rx, g_storage.host);

        // The order in which entries ran is not known beforehand, so it is taken from the log.
        // Modules that ran and then failed, such as "badkinds", are filtered out below.
        const std::vector<std::string> entered = Matching(Log(), "entry:");
        std::vector<std::string> loadedInOrder;
        for (const std::string& word : entered) {
            if (std::find(c.loaded.begin(), c.loaded.end(), word) != c.loaded.end()) {
                loadedInOrder.push_back(word);
            }
        }
        // Has to stop the test on a mismatch, as the code below takes element 0 for the
        // placeholder.
        ASSERT_EQ(c.loaded.size(), loadedInOrder.size());

        std::string clientMap = c.clientMap;
        const std::string::size_type first = clientMap.find("%first");
        if (first != std::string::npos) {
            // Six is the length of "%first".
            clientMap.replace(first, 6, loadedInOrder[0]);
        }
        EXPECT_EQ(c.serverMap, MapText(loader->getServerPlugIns()));
        EXPECT_EQ(clientMap, MapText(loader->getClientPlugIns()));
        // Empty in every case: "liar" claims the data logger kind but does not supply its
        // interface.
        EXPECT_EQ("", MapText(loader->getDataLoggerPlugIns()));
        EXPECT_EQ(c.configurationMap, MapText(loader->getConfigurationPlugIns()));

        // Events in order for each module; the order among modules is the directory's.
        std::map<std::string, std::vector<std::string>> expectedEvents, events;
        for (const ModuleEvent& e : c.events) {
            expectedEvents[ModulePath(e.word)].push_back(ModulePath(e.word) + e.text);
        }
        for (const RecordingHost::Event& e : host.events) {
            EXPECT_EQ(EventLogger::Error, e.type) << e.text;
            // The key is the text up to and including ".out", four characters from where it is
            // found. A text without it would wrap around to a key of three characters, which
            // matches no module path and fails the comparison.
            events[e.text.substr(0, e.text.find(".out") + 4)].push_back(e.text);
        }
        // Comparing whole maps catches a missing event as well as one that nobody expected.
        EXPECT_EQ(expectedEvents, events);

        for (const TypeRecord& t : c.types) {
            EXPECT_EQ(t.priority, ConfigTypeInfo::getPriority(t.type)) << t.type;
            EXPECT_EQ(t.savesState, ConfigTypeInfo::hasCapability(1, t.type)) << t.type;
        }

        // "badkinds" had already handed over its plug-in when it failed, so that one is released
        // at once, with its module still open. The other failing modules have nothing to release.
        EXPECT_EQ(c.releasedWhileLoading, Matching(Log(), "release:"));
        for (const std::string& word : c.modules) {
            const bool loaded = std::find(c.loaded.begin(), c.loaded.end(), word) != c.loaded.end();
            // A module that failed must be closed again, and one whose plug-in stays must be open
            // exactly once.
            EXPECT_EQ(loaded ? 1u : 0u, OpenCount(word)) << word;
        }

        // Every plug-in released once: the modules' last loaded first, then the carried ones.
        Log().clear();
        loader.reset();
        std::vector<std::string> expectedReleases;
        for (auto word = loadedInOrder.rbegin(); word != loadedInOrder.rend(); ++word) {
            // The count of 1 is part of the expectation: a module closed before its plug-in's
            // release would take away the code being run.
            expectedReleases.push_back(*word + " open=1");
        }
        for (const auto& carried : {std::make_pair(c.server, "server"), std::make_pair(c.client, "client"),
                                    std::make_pair(c.storage, "storage")}) {
            // Just a null answer leaves nothing to release. A plug-in of another kind is in no
            // map, yet the loader owes it a release too.
            if (carried.first != Carried::Null) {
                expectedReleases.push_back(carried.second);
            }
        }
        EXPECT_EQ(expectedReleases, Matching(Log(), "release:"));

        // The modules stay until the end of the engine's module, and go last created first.
        for (const std::string& word : c.loaded) {
            // Destroying the loader releases the plug-ins but does not close their modules.
            EXPECT_EQ(1u, OpenCount(word)) << word;
        }
        for (auto word = loadedInOrder.rbegin(); word != loadedInOrder.rend(); ++word) {
            // Each call closes one module. With "strangera" loaded before "strangerb", the first
            // call closes "strangerb" and "strangera" must still be open.
            ASSERT_TRUE(PlugInLoaderTestAccess::unloadLastCreated());
            EXPECT_EQ(0u, OpenCount(*word)) << *word;
            if (word + 1 != loadedInOrder.rend()) {
                EXPECT_EQ(1u, OpenCount(*(word + 1))) << *(word + 1);
            }
        }
        // With no module left the call reports false.
        EXPECT_FALSE(PlugInLoaderTestAccess::unloadLastCreated());
    }
}

TEST_F(PlugInLoaderTest, AFailingCarriedEntryLeavesTheConstructorAfterReleasingWhatCame) {
    Reset({"seven"});
    // Storage is the last of the three carried entries, so the server and the client already exist
    // when it throws.
    g_storage.mode = Carried::Throws;
    RecordingHost host;
    EXPECT_THROW(PlugInLoader loader(&host), std::runtime_error);
    // The loader's destructor does not run for a failed construction, so these two releases have
    // to come from the constructor's own cleanup.
    EXPECT_EQ((std::vector<std::string>{"server", "client"}), Matching(Log(), "release:"));
    EXPECT_TRUE(Matching(Log(), "entry:").empty()); // the modules were not reached
    // The failure reaches the caller as an exception and is not reported as a system event, unlike
    // that of a module.
    EXPECT_TRUE(host.events.empty());
}

TEST_F(PlugInLoaderTest, AFailingReleaseStopsNoOtherRelease) {
    Reset({"seven", "dual"});
    // The server is third in line, after both modules, so the client and the storage show whether
    // the releases go on after the throw.
    g_server.releaseThrows = true;
    RecordingHost host;
    auto loader = std::make_unique<PlugInLoader>(&host);
    Log().clear();
    EXPECT_NO_THROW(loader.reset());
    const std::vector<std::string> released = Matching(Log(), "release:");
    // Two modules and three carried plug-ins. Stopping here on a smaller number also protects the
    // begin() + 2 below.
    ASSERT_EQ(5u, released.size());
    // The two modules are left out of the comparison, as their order follows the directory.
    EXPECT_EQ((std::vector<std::string>{"server", "client", "storage"}),
              std::vector<std::string>(released.begin() + 2, released.end()));
}

// "noentry" is stocked to cause a failure that would normally be reported; with no host the loader
// must pass over the report and carry on.
TEST_F(PlugInLoaderTest, WithoutHostTheEntriesGetNullAndNothingIsReported) {
    Reset({"noentry", "seven"});
    PlugInLoader loader(nullptr);
    EXPECT_EQ(nullptr, g_server.host);
    EXPECT_EQ(nullptr, g_client.host);
    EXPECT_EQ(nullptr, g_storage.host);
    EXPECT_EQ(k_Carried, MapText(loader.getServerPlugIns()));
    // Loading goes on for the good module whatever becomes of the failing one, which must be
    // closed again.
    EXPECT_EQ(1u, OpenCount("seven"));
    EXPECT_EQ(0u, OpenCount("noentry"));
}

} // namespace
