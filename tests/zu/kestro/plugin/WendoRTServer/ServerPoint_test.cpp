/*
 * Checks a ServerPoint placed between a fake tag node and a recording environment. Values and
 * escapes pushed by the node travel through the connection to the point and come out as
 * environment reports, while a client's write goes the opposite way to the node's request input.
 * Tests prepare the node, the access list or a failure before they call make(), because the
 * constructor already connects, reports and announces the point. Expected reports are short
 * strings, compared in order with the environment's summary.
 */
#include "zu/kestro/plugin/WendoRTServer/ServerPoint.h"

#include "PointFakes.h"

#include "protocolruntimeTest.h"
#include "zu/security/AccessRights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pointtest;
using zu::kestro::StreamBaseType;
using zu::security::AccessRights;
using zu::vor::AbsTime;
using zu::vor::WendoURL;
using Strings = std::vector<std::string>;

constexpr std::intptr_t k_Handle = 77;

VarData Sequence(const std::vector<VarData>& elements) {
    VarData v;
    for (std::uint32_t i = 0; i < elements.size(); ++i) {
        v.setElement(i, elements[i]);
    }
    return v;
}

VarData Quality64(std::uint64_t q) {
    VarData v;
    v.setUInt64(q);
    return v;
}

// A list with the one host entry "*" holding rights.
zu::security::ACL StarList(const AccessRights& rights) {
    zu::security::ACL acl(false, false);
    acl.addHostEntry(u"*", rights);
    return acl;
}

// Host entries are matched against the address. 0x0A010203 begins with the bytes 10 and 1 and so
// fits the host pattern used further down, while 0x0A020001 does not.
zu::security::AccessTokenPtr TokenAt(std::uint32_t address) {
    return protocolruntimetest::AccessToken::make(zu::vor::Guid(), zu::vor::Guid(), {}, address);
}

class ServerPointTest : public ::testing::Test {
protected:
    std::unique_ptr<ServerPoint> make(const char16_t* url = u"\\\\m\\P\\T", std::uint16_t flags = 0) {
        connect.node = node.get();
        return std::make_unique<ServerPoint>(k_Handle, WendoURL(url), environment, &connect, &factory, flags);
    }
    // A tag node with a value, a quality, a status word and attributes.
    void fullTag() {
        node->hasValue = true;
        node->value = VarData(2.5);
        node->valueTime = AbsTime(100);
        node->escapes[StreamBaseType::k_EscapeQuality] = VarData(0x10);
        node->escapes[StreamBaseType::k_EscapeStatus] = VarData(7);
        node->escapes[StreamBaseType::k_EscapeAttributes] = Sequence({VarData(5), VarData(0), VarData(true)});
    }

    // The log comes before the node that is built with it. A point is local to its test and so is
    // gone before these members are destroyed.
    testsupport::CallLog log;
    std::unique_ptr<Node> node = std::make_unique<Node>("tag", log);
    FakeConnect connect;
    FakeObserverFactory factory;
    RecordingEnvironment environment;
};

TEST_F(ServerPointTest, ConstructionReportsWhatTheNodeOffers) {
    struct Case {
        const char* name;
        bool exists;
        unsigned faces;
        bool full;
        Strings reports;
    };
    // In a data string the mask is decimal and the quality hexadecimal. 5 marks a value with its
    // time, 2 the quality and 8 the status, so a full tag gives 15. A tag with neither value nor
    // escapes gives 10, with quality and status both 0. A missing node reports quality 0x20.
    const Case cases[] = {
        {"tag with value",
         true,
         testsupport::k_BothFaces,
         true,
         {"access:3", "data:15:10:7", "attr:e00:5:ffffffff:1:0", "add"}},
        {"tag without value or escapes",
         true,
         testsupport::k_BothFaces,
         false,
         {"access:3", "data:10:0:0", "add"}},
        {"no node", false, testsupport::k_BothFaces, false, {"access:0", "data:2:20:0", "add"}},
        {"write-only node", true, testsupport::k_SinkFace, false, {"access:2", "data:2:0:0", "add"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        environment.reports.clear();
        node = std::make_unique<Node>("tag", log, c.faces);
        if (c.full) {
            fullTag();
        }
        if (!c.exists) {
            node.reset();
        }
        auto point = make();
        EXPECT_EQ(c.reports, environment.summary());
        if (c.full) {
            const Report& data = environment.reports[1];
            EXPECT_TRUE(data.hasValue && data.hasTime);
            EXPECT_EQ(0, data.value.compare(VarData(2.5)));
            EXPECT_TRUE(data.time == AbsTime(100));
        } else {
            EXPECT_FALSE(environment.reports[1].hasTime && environment.reports[1].time != AbsTime::min);
        }
        for (const Report& r : environment.reports) {
            EXPECT_EQ(k_Handle, r.handle);
        }
    }
}

TEST_F(ServerPointTest, ConnectionAndObserverFollowTheLocalPath) {
    struct Case {
        const char16_t* url;
        const char* path;
    };
    // A machine name such as m is replaced by the dot of the local computer, and relative forms
    // are resolved to the same shape before the connection or the observer gets the path.
    const Case cases[] = {
        {u"\\\\m\\P\\F\\T", "\\\\.\\P\\F\\T"},
        // ".." never leaves this computer: B is a process here, not a machine.
        {u"..\\..\\B\\P\\T", "\\\\.\\B\\P\\T"},
        {u"\\..\\System\\T", "\\\\.\\System\\T"},
        {u"\\\\.\\P\\T", "\\\\.\\P\\T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        connect.requests.calls.clear();
        factory.paths.clear();
        node.reset();
        auto point = make(c.url);
        EXPECT_EQ(c.path, Text(point->getPath()));
        EXPECT_EQ(Strings{c.path}, factory.paths);
        ASSERT_FALSE(connect.requests.calls.empty());
        EXPECT_EQ(std::string("newConnection(0,15,") + c.path + ",\\\\,0)", connect.requests.calls[0]);
        // The factory holds the receiver as a base pointer. Cast down step by step it must give
        // the point's own address, so the observer notifies this very point.
        EXPECT_EQ(&*point, static_cast<ServerPoint*>(
                               static_cast<zu::kestro::config::NodeObserverRx*>(factory.receiver)));
    }
}

TEST_F(ServerPointTest, CreateFlagOnlyInSystemWhereAnybodyMayWrite) {
    const AccessRights noWrite(0xFFFFFFFDu, 2);
    struct Case {
        const char16_t* url;
        std::uint16_t flags;
        bool denyWrite;
        bool creates;
    };
    // Creation needs three things at once: bit 0x20 in the flags, System in any letter case as the
    // first name below the computer, and the write right in the list. 0x28 contains the bit and
    // 0x08 does not.
    const Case cases[] = {
        {u"\\\\m\\System\\T", 0x20, false, true},  {u"\\\\m\\system\\F\\T", 0x20, false, true},
        {u"\\\\m\\SYSTEM\\T", 0x28, false, true},  {u"\\\\m\\System\\T", 0x08, false, false},
        {u"\\\\m\\Other\\T", 0x20, false, false},  {u"\\\\m\\System\\T", 0x20, true, false},
        {u"..\\..\\Other\\T", 0x20, false, false}, {u"\\..\\System\\T", 0x20, false, true},
        {u"..\\System\\T", 0x20, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(WendoURL(c.url)) + " flags " + std::to_string(c.flags));
        connect.requests.calls.clear();
        connect.acl = c.denyWrite ? StarList(noWrite) : zu::kestro::config::GetDefaultACL();
        node.reset();
        auto point = make(c.url, c.flags);
        const std::string& call = connect.requests.calls.at(0);
        // The logged call ends in the create digit and a closing parenthesis, so the digit is the
        // last character but one.
        EXPECT_EQ(c.creates ? '1' : '0', call[call.size() - 2]) << call;

        // The same rule for a later item state.
        connect.requests.calls.clear();
        point->applyItemState(c.flags);
        EXPECT_EQ(Strings{c.creates ? "createTag(1)" : "createTag(0)"}, connect.requests.calls);
        point->applyItemState(0);
        EXPECT_EQ("createTag(0)", connect.requests.calls.back());
    }
}

TEST_F(ServerPointTest, ValuesAndEscapesAreForwarded) {
    auto point = make();
    environment.reports.clear();
    struct Step {
        const char* name;
        int command; // -1: a value
        VarData payload;
        Strings reports;
    };
    // The steps share one point and depend on their order. Quality 0x40 marks the value as
    // unknown, so the next value also carries the node's quality: mask 5 + 2 = 7. That quality,
    // 0x8, lacks the mark, and the following value is back to 5. In the attributes a first element
    // of 1 and a second of 0 come out as ffffffff, and a fourth element adds 0x1000 to the mask.
    const Step steps[] = {
        {"value", -1, VarData(1.0), {"data:5:0:0"}},
        {"quality without no-known-value", 0, VarData(0x4), {"data:2:4:0"}},
        {"value after it", -1, VarData(2.0), {"data:5:0:0"}},
        {"quality with no-known-value", 0, VarData(0x40), {"data:2:40:0"}},
        // The node's current quality is read afresh and goes with the value.
        {"value while no known value", -1, VarData(3.0), {"data:7:8:0"}},
        {"value once the quality is good", -1, VarData(4.0), {"data:5:0:0"}},
        {"64-bit quality", 2, Quality64(0x300000040ull), {"data:2:300000040:0"}},
        {"status", 3, VarData(7), {"data:8:0:7"}},
        {"attributes 1, 1000, false",
         1,
         Sequence({VarData(1), VarData(1000), VarData(false)}),
         {"attr:e00:ffffffff:3e8:0:0"}},
        {"attributes 5, 0, true, true",
         1,
         Sequence({VarData(5), VarData(0), VarData(true), VarData(true)}),
         {"attr:1e00:5:ffffffff:1:1"}},
        {"attributes 3, 40, true",
         1,
         Sequence({VarData(3), VarData(40), VarData(true)}),
         {"attr:e00:3:28:1:0"}},
        {"two attributes", 1, Sequence({VarData(5), VarData(0)}), {}},
        {"attributes not a sequence", 1, VarData(5), {}},
        {"unknown command", 9, VarData(1), {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        environment.reports.clear();
        if (s.name == std::string("value while no known value")) {
            node->escapes[StreamBaseType::k_EscapeQuality] = VarData(0x8);
        }
        if (s.command < 0) {
            ASSERT_TRUE(node->push(s.payload, AbsTime(50)));
        } else {
            // The escape is accepted even when its payload is too short or of the wrong kind, or
            // its command is unknown; the point then reports nothing.
            ASSERT_TRUE(node->pushEscape(static_cast<StreamBaseType::EscapeCommand>(s.command), s.payload));
        }
        EXPECT_EQ(s.reports, environment.summary());
        if (s.command < 0) {
            const Report& r = environment.reports.at(0);
            EXPECT_EQ(0, r.value.compare(s.payload));
            EXPECT_TRUE(r.hasTime && r.time == AbsTime(50));
        } else if (!s.reports.empty()) {
            EXPECT_FALSE(environment.reports[0].hasValue);
            EXPECT_FALSE(environment.reports[0].hasTime);
        }
    }
}

TEST_F(ServerPointTest, JoinsAndLeavesAreReportedUnlessRewiring) {
    fullTag();
    auto point = make();
    FakeConnection& connection = *connect.last;
    environment.reports.clear();

    connection.unjoinInput();
    // Access stays 3 because the node still offers both directions. The lost input shows as
    // quality 0x20, the same as for a missing node.
    EXPECT_EQ((Strings{"access:3", "data:2:20:0"}), environment.summary());

    // The node gone: access 0.
    environment.reports.clear();
    connection.node = nullptr;
    // Without a node the attempt fails and adds no report, so the last one the client has is that
    // of the leave.
    EXPECT_FALSE(connection.connectInput());
    EXPECT_TRUE(environment.reports.empty());
    connection.node = node.get();
    EXPECT_TRUE(connection.connectInput());
    // Joining again repeats the reports of construction but not the add, since the point is
    // already announced.
    EXPECT_EQ((Strings{"access:3", "data:15:10:7", "attr:e00:5:ffffffff:1:0"}), environment.summary());

    environment.reports.clear();
    // While rewiring is on, the leave and the join that follow are kept from the client.
    node->pushEscape(StreamBaseType::k_EscapeRewiring, VarData(true));
    connection.unjoinInput();
    connection.connectInput();
    EXPECT_TRUE(environment.reports.empty());
    // Sent after the input has joined again, so that it can reach the point; from here on a leave
    // is reported as before.
    node->pushEscape(StreamBaseType::k_EscapeRewiring, VarData(false));
    connection.unjoinInput();
    EXPECT_EQ((Strings{"access:3", "data:2:20:0"}), environment.summary());
}

TEST_F(ServerPointTest, ClientWritesReachTheRequestInput) {
    auto point = make();
    environment.reports.clear();
    // The request output is joined at the first write, and that join causes the access report. The
    // value then reaches the node with the time given by the client.
    point->requestWrite(VarData(9.0), AbsTime(20));
    EXPECT_EQ((Strings{"access:3"}), environment.summary()); // the request output joined
    ASSERT_EQ(1u, node->received.size());
    EXPECT_EQ("write", node->received[0].op);
    EXPECT_EQ(0, node->received[0].value.compare(VarData(9.0)));
    EXPECT_TRUE(node->received[0].time == AbsTime(20));

    // Joined once: the next write goes straight in.
    connect.requests.calls.clear();
    point->requestWrite(VarData(10.0), AbsTime(21));
    EXPECT_TRUE(connect.requests.calls.empty());
    EXPECT_EQ(2u, node->received.size());

    // Leaving the request output while the input stays reports access only.
    environment.reports.clear();
    connect.last->unjoinOutput();
    EXPECT_EQ((Strings{"access:3"}), environment.summary());

    // A node without a request input: dropped, no report.
    auto readOnly = std::make_unique<Node>("ro", log, testsupport::k_SourceFace);
    // Set directly, because make() would put the fixture's own node back. readOnly is declared
    // before other and so outlives it.
    connect.node = readOnly.get();
    auto other =
        std::make_unique<ServerPoint>(k_Handle, WendoURL(u"\\\\m\\P\\U"), environment, &connect, &factory, 0);
    environment.reports.clear();
    other->requestWrite(VarData(1.0), AbsTime(1));
    EXPECT_TRUE(environment.reports.empty());
    EXPECT_TRUE(readOnly->received.empty());
}

TEST_F(ServerPointTest, AccessListChangeIsReported) {
    auto point = make();
    environment.reports.clear();
    factory.receiver->notifyACLChanged();
    // The string has no number, unlike access:3 after a join: a changed list has its own report,
    // which passes no rights.
    EXPECT_EQ(Strings{"access"}, environment.summary());
}

TEST_F(ServerPointTest, DestructionReportsNothingAndReleasesAll) {
    fullTag();
    auto point = make();
    point->requestWrite(VarData(1.0), AbsTime(1)); // both ends joined
    ASSERT_EQ(1, factory.live);
    ASSERT_EQ(1, connect.requests.live);
    environment.reports.clear();
    point.reset();
    EXPECT_EQ(Strings{"remove"}, environment.summary());
    EXPECT_EQ(0, factory.live);
    EXPECT_EQ(0, connect.requests.live);
    EXPECT_EQ(nullptr, node->downstream); // the tag's wiring keeps nothing of the point
    EXPECT_EQ(nullptr, node->requestUpstream);
    EXPECT_TRUE(environment.points.empty());
}

TEST_F(ServerPointTest, FailedConstructionLeavesNothingJoined) {
    struct Case {
        const char* step;
        bool observer, newConnection, connectInput, addPoint;
        bool connectionMade; // and released again
        Strings reports;     // none after the failure
    };
    // The rows follow the order of construction. The observer comes before the connection, so its
    // failure logs no release. A failure in connect has a connection to release but no reports
    // yet. A failed add comes after the initial reports, which stay sent, and no remove follows
    // because the point was not listed.
    const Case cases[] = {
        {"observer", true, false, false, false, false, {}},
        {"connection", false, true, false, false, false, {}},
        {"connect", false, false, true, false, true, {}},
        {"add",
         false,
         false,
         false,
         true,
         true,
         {"access:3", "data:15:10:7", "attr:e00:5:ffffffff:1:0", "add"}},
    };
    fullTag();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        factory.throwOnNew = c.observer;
        connect.throwOnNew = c.newConnection;
        connect.throwOnConnect = c.connectInput;
        environment.throwOnAdd = c.addPoint;
        connect.requests.calls.clear();
        environment.reports.clear();
        EXPECT_ANY_THROW(make());
        EXPECT_EQ(0, factory.live);
        EXPECT_EQ(0, connect.requests.live);
        const auto& calls = connect.requests.calls;
        EXPECT_EQ(c.connectionMade, std::find(calls.begin(), calls.end(), "release") != calls.end());
        EXPECT_EQ(nullptr, node->downstream); // the tag's wiring keeps nothing of the point
        EXPECT_EQ(nullptr, node->requestUpstream);
        EXPECT_TRUE(environment.points.empty());
        EXPECT_EQ(c.reports, environment.summary());
    }
}

TEST_F(ServerPointTest, AccessBitsFollowRightsOneTwoAndEight) {
    struct Case {
        std::uint32_t granted, denied;
        std::uint16_t bits;
    };
    // Right 1 maps to bit 1, right 2 to bit 2 and right 8 to bit 16. Granting 1 and 8 while
    // denying 2 gives 1 + 16 = 17.
    const Case cases[] = {
        {0xFFFFFFFFu, 0, 1 | 2 | 16},
        {1, 0, 1},
        {2, 0, 2},
        {8, 0, 16},
        {0x4 | 0x10, 0, 0}, // other rights only
        {0, 1 | 2 | 8, 0},  // denied
        {0, 0, 0},          // unspecified
        {1 | 8, 2, 1 | 16},
    };
    node.reset();
    auto point = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.granted) + "/" + std::to_string(c.denied));
        // Replaced under a living point: the list is read at each question and not kept from
        // construction.
        connect.acl = StarList(AccessRights(c.granted, c.denied));
        EXPECT_EQ(c.bits, point->getAccessRights(TokenAt(0x0A010203u)));
    }
    EXPECT_EQ(Strings{"\\\\.\\P\\T"}, Strings{connect.aclPaths.back()});
}

TEST_F(ServerPointTest, TokenlessCallerIsJudgedAsAnonymous) {
    zu::security::ACL onlyTenOne(false, false);
    onlyTenOne.addHostEntry(u"10.1.*", AccessRights::readWriteAccess);
    struct Case {
        const char* list;
        zu::security::ACL acl;
        std::uint16_t none, inTenOne, elsewhere;
    };
    // 19 is 1 + 2 + 16, and denying write takes off 2 to leave 17. Read and write access alone
    // gives 3, without bit 16. A missing token fits the entry for * but not an address pattern, so
    // the last list gives it 0.
    const Case cases[] = {
        {"default", zu::kestro::config::GetDefaultACL(), 19, 19, 19},
        {"write denied to *", StarList(AccessRights(0xFFFFFFFDu, 2)), 17, 17, 17},
        {"write for 10.1.* only", onlyTenOne, 0, 3, 0},
    };
    node.reset();
    auto point = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        connect.acl = c.acl;
        EXPECT_EQ(c.none, point->getAccessRights(zu::security::AccessTokenPtr()));
        EXPECT_EQ(c.inTenOne, point->getAccessRights(TokenAt(0x0A010203u)));
        EXPECT_EQ(c.elsewhere, point->getAccessRights(TokenAt(0x0A020001u)));
    }
}

} // namespace
