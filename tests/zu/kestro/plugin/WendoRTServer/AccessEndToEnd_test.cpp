// The protocol server as network clients meet it: the engine object on the default configuration
// (the storage service stand-in made from the checked-in seed), its server plug-in through its
// entry, both control environments, and clients of the protocol runtime with the tokens they
// show. Memory tags and their lists are made through the engine's configuration interface.
//
// The test body runs on the engine's message thread, which processes the main queue whenever it
// waits for a client, so that the control environments' hops are answered.
#include "zu/kestro/main/Kestro.h"

#include "platform/vxworks/VxTestSupport.h"
#include "support/AccessLists.h"
#include "support/ClientProgram.h"
#include "support/RuntimeModules.h"
#include "support/SeededStore.h"
#include "support/TextOf.h"
#include "support/monads/TagAttributeSets.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "zu/kestro/IConnect.h"
#include "zu/kestro/IConnection.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/IConfiguration.h"
#include "zu/kestro/config/zel/YomInitializeTest.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/MessageTestSupport.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/monads/tag/TagAttributeDictionary.h"
#include "zu/security/ACL.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/DebugOutputTest.h"
#include "zu/vor/osdep/HostInfoTest.h"

#include "protocolruntimeTest.h"
#include "vxNetworkTest.h"
#include "wendoRuntimeTest.h"
#include "zelTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::AceSpec;
using testsupport::HostSpec;
using testsupport::MakeACL;
using zu::kestro::main::KestroImpl;
using zu::vor::Guid;
using zu::vor::WendoURL;
using zu::vor::WideString;
namespace tag = zu::monads::tag;

constexpr std::uint32_t k_Store = 400; // the storage plug-in's configuration type
constexpr std::uint32_t k_All = 0xFFFFFFFFu;
constexpr std::uint32_t k_Read = 1;
constexpr std::uint32_t k_Write = 2;
constexpr std::uint64_t k_Denied = wendo::k_QualityAccessDenied;
constexpr std::uint64_t k_Nonexistent = 0x20;
constexpr std::uint64_t k_NoKnownValue = 0x40;

using testsupport::principals::k_Domain;
using testsupport::principals::k_Group;
using testsupport::principals::k_Member;
using testsupport::principals::k_User;

constexpr std::uint32_t k_Granted = 0x0A010203; // 10.1.2.3
constexpr std::uint32_t k_Unknown = 0xC0A80709; // 192.168.7.9, matched by no entry but "*"

// Names come from the tables only; nothing is asked of the host's resolver.
class Network : public testing::Environment {
public:
    void SetUp() override {
        vxtest::hostNamesOnly(true);
        vxtest::hostAddressesOnly(true);
        vxtest::hostAddresses("localhost", {0x7F000001});
        zu::vor::osdep::HostInfoTestAccess::reset();
    }
};
testing::Environment* const s_network = testing::AddGlobalTestEnvironment(new Network);

VarData MemoryTag(double prototype) {
    using tagtest::Dict;
    using tagtest::Id;
    return Dict({{Id(tag::k_VersionAttribute), VarData(2.0)},
                 {Id(tag::k_SourceTypeAttribute), VarData(static_cast<double>(tag::k_MemoryCode))},
                 {Id(tag::k_PrototypeAttribute), VarData(prototype)}});
}

// A caller: the token it shows (null for none).
struct Caller {
    const char* name;
    zu::security::AccessTokenPtr token() const {
        return anonymous ? zu::security::AccessTokenPtr()
                         : protocolruntimetest::AccessToken::make(k_Domain, user, groups, address);
    }
    bool anonymous;
    Guid user;
    std::vector<Guid> groups;
    std::uint32_t address;
};

// What a client sees of one subscription: its answer and the data reports folded into one view.
struct View {
    bool answered = false;
    std::int32_t status = 0;
    int dataReports = 0;
    bool everValue = false;  // some report carried a value
    bool everDenied = false; // some report said "access denied"
    std::uint32_t mask = 0;
    VarData value;
    std::uint64_t quality = 0;

    void add(const wendotest::Report& r) {
        if (r.kind == wendotest::Report::Answer) {
            answered = true;
            status = r.status;
        } else if (r.kind == wendotest::Report::Data) {
            ++dataReports;
            mask |= r.mask;
            if ((r.mask & 1u) != 0) {
                value = r.value;
                everValue = true;
            }
            if ((r.mask & 2u) != 0) {
                quality = r.quality;
                everDenied = everDenied || r.quality == k_Denied;
            }
        }
    }
    // The client holds a good value: the last report left it with one and a usable quality.
    bool reads(double expected) const {
        return (mask & 1u) != 0 && value.toDouble() == expected && quality != k_Denied &&
               (quality & (k_Nonexistent | k_NoKnownValue)) == 0;
    }
    // Every data report withheld the value and said "access denied".
    bool refused() const { return dataReports != 0 && !everValue && quality == k_Denied; }
};

// The engine, on its message thread, with the helpers that wait for clients while they process
// its main queue.
class Engine {
public:
    explicit Engine(KestroImpl& engine) : engine(engine), configuration(*engine.getIConfiguration()) {}

    // Processes the main queue until done() holds; false after a generous bound.
    bool pumpUntil(const std::function<bool()>& done) {
        return msgtest::PumpUntil(*engine.getMainQueue(), done, std::chrono::seconds(30));
    }
    // Everything the client asked for is done and the engine has handled what it caused.
    void settle(wendotest::Client& client) {
        msgtest::Task wait([&client] { client.waitIdle(); });
        EXPECT_TRUE(pumpUntil([&] { return wait.isFinished(); }));
        drain();
    }
    void drain() {
        while (!engine.getMainQueue()->isEmpty()) {
            engine.getMainQueue()->process();
        }
    }
    // The reports the client has, once settled, folded per subscription into what it saw before.
    std::map<std::intptr_t, View> collect(wendotest::Client& client,
                                          std::map<std::intptr_t, View> views = {}) {
        settle(client);
        wendotest::Report r;
        while (client.nextReport(r, 0)) {
            views[r.subscription].add(r);
        }
        return views;
    }

    void newProcess(const char16_t* name) {
        made.push_back(name);
        configuration.newProcess(WideString(name), false, zu::kestro::config::DatabaseParams(), false,
                                 zu::kestro::config::DatabaseParams(), zu::vor::RelTime(0), 0, 0, k_Store);
    }
    void newTag(const char16_t* parent, const char16_t* name) {
        configuration.newMonad(WendoURL(parent), WideString(name), WideString(u"Tag"), MemoryTag(0.0),
                               VarData(), k_Store, false);
    }
    void setACL(const char16_t* path, const zu::security::ACL& acl) {
        configuration.setACL(WendoURL(path), acl, k_Store);
    }
    bool holds(const char16_t* path) {
        try {
            configuration.getACL(WendoURL(path));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    // The tag's value as the engine holds it, and a value written into it by the engine itself.
    bool value(const char16_t* path, double& out) {
        Link link(engine, path);
        if (link.connection == nullptr || !link.connection->connectInput()) {
            return false;
        }
        zu::vor::AbsTime time(0);
        const bool read = link.end.pull(out, time);
        link.connection->disconnectInput();
        return read;
    }
    bool put(const char16_t* path, double v) {
        Link link(engine, path);
        if (link.connection == nullptr || !link.connection->connectOutput()) {
            return false;
        }
        const bool written = link.end.push(v, zu::vor::AbsTime(1000));
        drain();
        link.connection->disconnectOutput();
        return written;
    }

    // The processes made here go before the engine stops: their tags are not in the store, which
    // could keep no state of theirs.
    void removeMade() {
        for (const std::u16string& name : made) {
            const std::u16string path = u"\\\\.\\" + name;
            if (holds(path.c_str())) {
                configuration.removeNode(WendoURL(path.c_str()), false, k_Store);
            }
        }
        made.clear();
        drain();
    }

    KestroImpl& engine;
    zu::kestro::config::IConfiguration& configuration;

private:
    std::vector<std::u16string> made;

    struct Link {
        Link(KestroImpl& engine, const char16_t* path) {
            namespace sig = zu::kestro::sig;
            connection = engine.getIConnect()->newConnection(
                &end, zu::kestro::k_StreamDouble,
                sig::k_FlagInput | sig::k_FlagOutput | sig::k_FlagTimedInput | sig::k_FlagTimedOutput,
                WendoURL(path), WendoURL(u"\\\\.\\Line"), false);
        }
        ~Link() {
            if (connection != nullptr) {
                connection->release();
            }
        }
        testsupport::CallLog log;
        testsupport::FakeEndPoint<double, true> end{"engine", log};
        zu::kestro::IConnection* connection = nullptr;
    };
};

struct Mode {
    const char* name;
    bool xt;
};
const Mode k_Modes[] = {{"classic", false}, {"XT", true}};

class AccessEndToEnd : public ::testing::Test {
protected:
    zeltest::Controls& c = zeltest::controls();

    void SetUp() override {
        zu::kestro::config::zel::test::resetYom();
        wendotest::reset();
        ASSERT_TRUE(testsupport::SeedTheStore(c));
    }
    void TearDown() override {
        EXPECT_EQ(0u, c.liveReferences()) << "a reference was left";
        EXPECT_EQ(0, c.initCount()) << "the libraries were not finalised";
        EXPECT_EQ(0, wendotest::counters().environments);
        EXPECT_EQ(0, wendotest::counters().processes);
        testsupport::ClearTheStore(c);
        wendotest::reset();
    }

    // Builds the engine on a task of its own, its message thread, runs work there with the main
    // queue drained before and after, and takes the engine down again. The console's events are
    // kept in output.
    void runEngine(const std::function<void(Engine&)>& work) {
        const zu::vor::osdep::ScopedConsoleLevels levels(2, false);
        testing::internal::CaptureStdout();
        const TASK_ID task = vxsupport::spawn("tEngine", [&work] {
            KestroImpl object;
            Engine engine(object);
            zeltest::controls().waitDelivered(5000);
            engine.drain();
            // Both control environments are there: the classic one and the XT library's.
            EXPECT_EQ(2, wendotest::counters().environments);
            work(engine);
            engine.removeMade();
        });
        ASSERT_NE(TASK_ID_ERROR, task);
        ASSERT_TRUE(vxsupport::ended(task));
        output = testing::internal::GetCapturedStdout();
        if (HasFailure()) {
            std::cout << output; // the failures' own texts are in it
        }
        EXPECT_EQ(std::string::npos, output.find("Error: ")) << output;
    }

    testsupport::RuntimeModules modules; // the classic mode's runtime modules
    std::string output;
};

// A node's own list as the store holds it, or none (the node keeps what it has).
struct OwnList {
    bool set;
    std::vector<AceSpec> aces;
    std::vector<HostSpec> hosts;
    zu::security::ACL acl() const { return MakeACL(aces, hosts, false); }
};
const OwnList k_Kept{false, {}, {}};

// One list per tag of the process "Line", which has none of its own.
struct ListCase {
    const char16_t* tag;
    const char* list;
    OwnList own;
};

const ListCase k_Lists[] = {
    {u"Default", "no list of its own", k_Kept},
    {u"Empty", "an empty stored list (reads as the default)", {true, {}, {}}},
    {u"NoWrite", "denying \"*\" write", {true, {}, {{u"*", 0, k_Write}}}},
    {u"Only101", "granting only 10.1.*", {true, {}, {{u"*", 0, k_All}, {u"10.1.*", k_All, 0}}}},
    // The default list's "*" stays below every node's own entries.
    {u"Also101", "granting 10.1.* (the default \"*\" stays)", {true, {}, {{u"10.1.*", k_All, 0}}}},
    {u"User",
     "a user entry (and read only for its group)",
     {true, {{k_Domain, k_User, k_Read | k_Write, 0}, {k_Domain, k_Group, k_Read, k_Write}}, {}}},
};
constexpr std::size_t k_ListCount = sizeof k_Lists / sizeof k_Lists[0];

struct CallerCase {
    Caller caller;
    // Per list, in k_Lists' order: "rw", "r", "w" or "-".
    const char* rights[k_ListCount];
};

const CallerCase k_Callers[] = {
    {{"no token", true, Guid(), {}, 0}, {"rw", "rw", "r", "-", "rw", "-"}},
    {{"the user, granted host", false, k_User, {}, k_Granted}, {"rw", "rw", "r", "rw", "rw", "rw"}},
    {{"the user, unknown host", false, k_User, {}, k_Unknown}, {"rw", "rw", "r", "-", "rw", "rw"}},
    {{"a group member, granted host", false, k_Member, {k_Group}, k_Granted},
     {"rw", "rw", "r", "rw", "rw", "r"}},
    {{"a group member, unknown host", false, k_Member, {k_Group}, k_Unknown},
     {"rw", "rw", "r", "-", "rw", "r"}},
};

std::u16string PathOf(const char16_t* tagName) {
    return std::u16string(u"\\\\.\\Line\\") + tagName;
}

// A read the list forbids comes as "access denied" without the value, a write it forbids leaves
// the tag as it was, a tokenless write is the anonymous caller's; the same with the right goes
// through. In both modes, for every caller and list.
TEST_F(AccessEndToEnd, ReadsAndWritesAsTheListsAllow) {
    runEngine([](Engine& engine) {
        engine.newProcess(u"Line");
        for (const ListCase& l : k_Lists) {
            engine.newTag(u"\\\\.\\Line", l.tag);
            if (l.own.set) {
                engine.setACL(PathOf(l.tag).c_str(), l.own.acl());
            }
        }
        double next = 10.0;
        for (const Mode& mode : k_Modes) {
            for (const CallerCase& k : k_Callers) {
                SCOPED_TRACE(std::string(mode.name) + ", " + k.caller.name);
                double before[k_ListCount];
                for (std::size_t i = 0; i < k_ListCount; ++i) {
                    before[i] = next++;
                    ASSERT_TRUE(engine.put(PathOf(k_Lists[i].tag).c_str(), before[i]));
                }
                wendotest::Client client(k.caller.token(), mode.xt);
                std::intptr_t ids[k_ListCount];
                for (std::size_t i = 0; i < k_ListCount; ++i) {
                    ids[i] = client.subscribe(PathOf(k_Lists[i].tag));
                }
                std::map<std::intptr_t, View> views = engine.collect(client);
                const int dropped = wendotest::counters().writesDropped;
                for (std::size_t i = 0; i < k_ListCount; ++i) {
                    client.write(ids[i], VarData(before[i] + 0.5));
                }
                std::map<std::intptr_t, View> after = engine.collect(client);
                int refusedWrites = 0;
                for (std::size_t i = 0; i < k_ListCount; ++i) {
                    SCOPED_TRACE(k_Lists[i].list);
                    const std::string rights = k.rights[i];
                    const bool mayRead = rights.find('r') != std::string::npos;
                    const bool mayWrite = rights.find('w') != std::string::npos;
                    const View& view = views[ids[i]];
                    ASSERT_TRUE(view.answered);
                    EXPECT_LE(0, view.status);
                    if (mayRead) {
                        EXPECT_TRUE(view.reads(before[i])) << "quality " << view.quality;
                        EXPECT_FALSE(view.everDenied);
                    } else {
                        EXPECT_TRUE(view.refused()) << "quality " << view.quality;
                    }
                    double now = 0.0;
                    ASSERT_TRUE(engine.value(PathOf(k_Lists[i].tag).c_str(), now));
                    EXPECT_EQ(mayWrite ? before[i] + 0.5 : before[i], now);
                    // A reader sees its own write come back, and nothing of a refused one.
                    const View& back = after[ids[i]];
                    if (mayRead && mayWrite) {
                        EXPECT_TRUE(back.reads(before[i] + 0.5)) << "quality " << back.quality;
                    } else if (mayRead) {
                        EXPECT_FALSE(back.everValue);
                    }
                    refusedWrites += mayWrite ? 0 : 1;
                }
                // Every refused write stopped at the runtime's gate.
                EXPECT_EQ(dropped + refusedWrites, wendotest::counters().writesDropped);
            }
        }
    });
}

const Caller k_Writer{"the user, granted host", false, k_User, {}, k_Granted};

// The create flag makes a missing tag in "System" only, and only where the anonymous caller may
// write: no token reaches the decision, so a caller's own right does not count.
TEST_F(AccessEndToEnd, TheCreateFlagMakesATagInSystemOnlyWithTheAnonymousWriteRight) {
    struct Case {
        const char* what;
        const char16_t* process;
        OwnList system;
        std::uint16_t flags;
        bool later; // the flags come with a later item state, not with the subscription
        bool created;
    };
    const Case cases[] = {
        {"\"System\" as loaded", u"System", k_Kept, 0x20, false, true},
        {"without the flag", u"System", k_Kept, 0, false, false},
        {"outside \"System\"", u"Line", k_Kept, 0x20, false, false},
        {"\"System\" denying \"*\" write", u"System", {true, {}, {{u"*", 0, k_Write}}}, 0x20, false, false},
        {"\"System\" granting the caller alone",
         u"System",
         {true, {{k_Domain, k_User, k_All, 0}}, {}},
         0x20,
         false,
         false},
        {"\"System\" with an empty stored list", u"System", {true, {}, {}}, 0x20, false, true},
        {"a later item state, \"System\" as loaded", u"System", k_Kept, 0x20, true, true},
        {"a later item state, \"System\" denying \"*\" write",
         u"System",
         {true, {}, {{u"*", 0, k_Write}}},
         0x20,
         true,
         false},
    };
    runEngine([&](Engine& engine) {
        engine.newProcess(u"Line");
        const zu::security::ACL loaded = engine.configuration.getACL(WendoURL(u"\\\\.\\System"));
        int n = 0;
        for (const Mode& mode : k_Modes) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(mode.name) + ", " + c.what);
                engine.setACL(u"\\\\.\\System", c.system.set ? c.system.acl() : loaded);
                const std::u16string path =
                    std::u16string(u"\\\\.\\") + c.process + u"\\Made" + std::u16string(1, u'A' + n++);
                wendotest::Client client(k_Writer.token(), mode.xt);
                const std::intptr_t id = client.subscribe(path, c.later ? 0 : c.flags);
                std::map<std::intptr_t, View> views = engine.collect(client);
                if (c.later) {
                    client.setState(id, 1, c.flags);
                    views = engine.collect(client, views);
                }
                const View& view = views[id];
                ASSERT_TRUE(view.answered);
                EXPECT_LE(0, view.status);
                EXPECT_EQ(c.created, engine.holds(path.c_str()));
                // A point without its tag says so.
                EXPECT_EQ(c.created, (view.quality & k_Nonexistent) == 0) << "quality " << view.quality;
            }
        }
        engine.setACL(u"\\\\.\\System", loaded);
    });
}

// A change of a list reaches a subscribed client at once, whether it is the tag's own list or
// one above it: its value is withheld while the list forbids it and comes back with the right,
// and a write while it may not write is refused.
TEST_F(AccessEndToEnd, AListChangeReachesASubscribedClient) {
    struct Case {
        const char* where;
        const char16_t* changed; // below "\\.\"
    };
    const Case cases[] = {{"the tag's own list", u"Line\\Area\\Watched"},
                          {"its folder's list", u"Line\\Area"},
                          {"its process's list", u"Line"}};
    runEngine([&](Engine& engine) {
        engine.newProcess(u"Line");
        engine.configuration.newFolder(WendoURL(u"\\\\.\\Line"), WideString(u"Area"), k_Store);
        engine.newTag(u"\\\\.\\Line\\Area", u"Watched");
        const char16_t* path = u"\\\\.\\Line\\Area\\Watched";
        double v = 1.0;
        for (const Mode& mode : k_Modes) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(mode.name) + ", " + c.where);
                const std::u16string changed = std::u16string(u"\\\\.\\") + c.changed;
                ASSERT_TRUE(engine.put(path, v));
                wendotest::Client client(k_Writer.token(), mode.xt);
                const std::intptr_t id = client.subscribe(path);
                EXPECT_TRUE(engine.collect(client)[id].reads(v));

                engine.setACL(changed.c_str(), MakeACL({}, {{u"*", 0, k_All}}, false));
                engine.drain();
                View denied = engine.collect(client)[id];
                EXPECT_TRUE(denied.refused()) << "quality " << denied.quality;
                client.write(id, VarData(v + 100.0));
                denied = engine.collect(client)[id];
                EXPECT_FALSE(denied.everValue);
                double now = 0.0;
                ASSERT_TRUE(engine.value(path, now));
                EXPECT_EQ(v, now);

                // An empty stored list reads as the default one: every right again.
                engine.setACL(changed.c_str(), zu::security::ACL(false, false));
                engine.drain();
                EXPECT_TRUE(engine.collect(client)[id].reads(v));
                client.write(id, VarData(v + 0.5));
                EXPECT_TRUE(engine.collect(client)[id].reads(v + 0.5));
                v += 1.0;
            }
        }
    });
}

// A URL that climbs out of the process it names is refused before it reaches the engine: no
// point, no value, and its write changes nothing, whatever the list of the node it names.
TEST_F(AccessEndToEnd, AClimbingURLIsRefused) {
    const char16_t* const urls[] = {u"\\\\.\\Line\\..\\Secret\\T", u"\\\\.\\Line\\..\\..\\..\\Secret\\T",
                                    u"\\\\.\\Line\\Open\\..\\..\\Secret\\T", u"..\\Secret\\T"};
    runEngine([&](Engine& engine) {
        engine.newProcess(u"Line");
        engine.newTag(u"\\\\.\\Line", u"Open");
        engine.newProcess(u"Secret");
        engine.newTag(u"\\\\.\\Secret", u"T");
        ASSERT_TRUE(engine.put(u"\\\\.\\Secret\\T", 6.0));
        for (const Mode& mode : k_Modes) {
            for (const char16_t* url : urls) {
                SCOPED_TRACE(std::string(mode.name) + ", " + testsupport::Text(WideString(url)));
                wendotest::Client client(k_Writer.token(), mode.xt);
                const std::intptr_t id = client.subscribe(url);
                client.write(id, VarData(66.0));
                const View view = engine.collect(client)[id];
                ASSERT_TRUE(view.answered);
                EXPECT_GT(0, view.status);
                EXPECT_EQ(0, view.dataReports);
                double now = 0.0;
                ASSERT_TRUE(engine.value(u"\\\\.\\Secret\\T", now));
                EXPECT_EQ(6.0, now);
            }
        }
    });
}

// Runs body off the message thread (a browse hops to it), processing the main queue meanwhile.
void OffTheMessageThread(Engine& engine, std::function<void()> body) {
    msgtest::Task task(std::move(body));
    EXPECT_TRUE(engine.pumpUntil([&] { return task.isFinished(); }));
    engine.drain();
}

std::vector<std::u16string> Names(const std::vector<wendotest::BrowseEntry>& entries) {
    std::vector<std::u16string> names;
    for (const wendotest::BrowseEntry& e : entries) {
        names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Only a registered process takes subscriptions and lists its tags; one that never was, or that
// left since, refuses new ones. A browse needs no token and lists also what the caller may not
// read.
TEST_F(AccessEndToEnd, OnlyARegisteredProcessTakesSubscriptions) {
    runEngine([](Engine& engine) {
        for (const Mode& mode : k_Modes) {
            SCOPED_TRACE(mode.name);
            engine.newProcess(u"Gone");
            engine.newTag(u"\\\\.\\Gone", u"T");
            engine.setACL(u"\\\\.\\Gone\\T", MakeACL({}, {{u"*", 0, k_All}}, false));
            ASSERT_TRUE(engine.put(u"\\\\.\\Gone\\T", 4.0));
            wendotest::Client client(k_Writer.token(), mode.xt);
            wendotest::Client anonymous(zu::security::AccessTokenPtr(), mode.xt);

            const std::intptr_t never = client.subscribe(u"\\\\.\\Nowhere\\T");
            View view = engine.collect(client)[never];
            ASSERT_TRUE(view.answered);
            EXPECT_GT(0, view.status);

            std::vector<wendotest::BrowseEntry> processes, tags, none;
            std::int32_t listed = -1, listedTags = -1, listedNone = 0;
            OffTheMessageThread(engine, [&] {
                listed = anonymous.browse(u"\\\\.", processes);
                listedTags = anonymous.browse(u"\\\\.\\Gone", tags);
                listedNone = anonymous.browse(u"\\\\.\\Nowhere", none);
            });
            EXPECT_LE(0, listed);
            EXPECT_EQ((std::vector<std::u16string>{u"Gone", u"Plant", u"System", u"Utility"}),
                      Names(processes));
            EXPECT_LE(0, listedTags);
            EXPECT_EQ((std::vector<std::u16string>{u"T"}), Names(tags));
            EXPECT_GT(0, listedNone);

            const std::intptr_t before = client.subscribe(u"\\\\.\\Gone\\T");
            view = engine.collect(client)[before];
            ASSERT_TRUE(view.answered);
            EXPECT_LE(0, view.status);
            EXPECT_TRUE(view.refused());

            engine.configuration.removeNode(WendoURL(u"\\\\.\\Gone"), false, k_Store);
            engine.drain();
            const std::intptr_t after = client.subscribe(u"\\\\.\\Gone\\T");
            view = engine.collect(client)[after];
            ASSERT_TRUE(view.answered);
            EXPECT_GT(0, view.status);
            OffTheMessageThread(engine, [&] { listedTags = anonymous.browse(u"\\\\.\\Gone", tags); });
            EXPECT_GT(0, listedTags);
        }
    });
}

// The client program over a real socket to the engine's front end: it browses, reads, writes and
// reads back; from the loopback address, which a list granting only 10.1.* refuses, it reads
// nothing and its write changes nothing.
TEST_F(AccessEndToEnd, TheClientProgramOverARealSocket) {
    runEngine([](Engine& engine) {
        engine.newProcess(u"Line");
        engine.newTag(u"\\\\.\\Line", u"Open");
        engine.newTag(u"\\\\.\\Line", u"Closed");
        engine.setACL(u"\\\\.\\Line\\Closed", MakeACL({}, {{u"*", 0, k_All}, {u"10.1.*", k_All, 0}}, false));
        ASSERT_TRUE(engine.put(u"\\\\.\\Line\\Open", 2.5));
        ASSERT_TRUE(engine.put(u"\\\\.\\Line\\Closed", 3.5));
        ASSERT_NE(0, wendotest::boundPort());
        constexpr int k_NotJudged = -2;
        struct Run {
            const char* args;
            int status;
            const char* output;
        };
        const Run runs[] = {
            // The processes in the order they registered.
            {"browse '\\\\127.0.0.1'", 0, "System\nPlant\nUtility\nLine\n"},
            {"browse '\\\\127.0.0.1\\Line'", 0, "Closed\nOpen\n"},
            {"read '\\\\127.0.0.1\\Line\\Open'", 0, "2.5 0x0\n"},
            {"write '\\\\127.0.0.1\\Line\\Open' 7.25", 0, ""},
            {"read '\\\\127.0.0.1\\Line\\Open'", 0, "7.25 0x0\n"},
            {"read '\\\\127.0.0.1\\Line\\Closed'", 2, "wendoclient: no value (quality 0x1000000)\n"},
            // No write has an answer, so what the program says of this one is not judged: the tag,
            // unchanged below, shows it was refused.
            {"write '\\\\127.0.0.1\\Line\\Closed' 9", k_NotJudged, ""},
            {"read '\\\\127.0.0.1\\Nowhere\\T'", 2, "wendoclient: no value (quality 0x20)\n"},
        };
        for (const Run& run : runs) {
            SCOPED_TRACE(run.args);
            std::string output;
            int status = -1;
            OffTheMessageThread(engine, [&] {
                status = testsupport::RunClientProgram(
                    WENDOCLIENT_COMMAND, std::to_string(wendotest::boundPort()), run.args, output);
            });
            if (run.status != k_NotJudged) {
                EXPECT_EQ(run.status, status) << output;
                EXPECT_EQ(run.output, output);
            }
        }
        double now = 0.0;
        ASSERT_TRUE(engine.value(u"\\\\.\\Line\\Open", now));
        EXPECT_EQ(7.25, now);
        ASSERT_TRUE(engine.value(u"\\\\.\\Line\\Closed", now));
        EXPECT_EQ(3.5, now);
    });
}

} // namespace
