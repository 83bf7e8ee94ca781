/*
 * Checks how an access list turns a caller into rights. getAccessRights takes a token with domain,
 * user, groups and address and combines two halves, the ACEs that match the user and the host
 * entries that match the address; a right has to come out of both. Host entries may be names, so a
 * test environment fills the interface and name tables before the tests run. The later tests cover
 * the list itself: merging, adding, finding and comparing entries.
 */
#include "zu/security/ACL.h"

#include "support/AccessLists.h"
#include "zu/kestro/config/DefaultACL.h"
#include "zu/vor/Serialize.h"
#include "zu/vor/osdep/HostInfoTest.h"

#include "protocolruntimeTest.h"
#include "vxNetworkTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using zu::security::AccessRights;
using zu::security::ACE;
using zu::security::ACL;
using zu::security::HostEntry;
using zu::vor::Guid;
using zu::vor::WideString;

namespace {

using testsupport::principals::k_Domain;
using testsupport::principals::k_Group;
using testsupport::principals::k_Member;
using testsupport::principals::k_User;
const Guid k_OtherDomain = testsupport::GuidOf(u"{0000000D-0000-0000-0000-000000000002}");
const Guid k_Outsider = testsupport::GuidOf(u"{000000CC-0000-0000-0000-000000000000}");

// Addresses, the first dotted part on top. None of them is this computer's but the two local ones.
constexpr std::uint32_t k_Loopback = 0x7F000001;  // 127.0.0.1
constexpr std::uint32_t k_Own = 0xC000020A;       // 192.0.2.10, the controller's interface
constexpr std::uint32_t k_Plc = 0x0A010203;       // 10.1.2.3, plc7.plant.example
constexpr std::uint32_t k_Neighbour = 0x0A010204; // 10.1.2.4, no name
constexpr std::uint32_t k_Other = 0x0A020001;     // 10.2.0.1, no name
constexpr std::uint32_t k_Hmi = 0x0A090909;       // 10.9.9.9, named HMI.B.C, confirmed
constexpr std::uint32_t k_Spoof = 0x0A080808;     // 10.8.8.8, named spoof.b.c, which is 10.7.7.7
constexpr std::uint32_t k_Nameless = 0x0A060606;  // 10.6.6.6, no reverse name

// The controller's interface and the name tables; nothing is asked of the host's resolver.
class Network : public testing::Environment {
public:
    void SetUp() override {
        vxtest::netInterface("ctl0", "192.0.2.10");
        vxtest::netAdapters({});
        vxtest::hostNamesOnly(true);
        vxtest::hostAddressesOnly(true);
        vxtest::hostAddresses("localhost", {k_Loopback});
        vxtest::hostAddresses("plc7.plant.example", {k_Plc});
        vxtest::hostName(k_Hmi, "HMI.B.C");
        vxtest::hostAddresses("hmi.b.c", {k_Hmi});
        vxtest::hostName(k_Spoof, "spoof.b.c");
        vxtest::hostAddresses("spoof.b.c", {0x0A070707});
        zu::vor::osdep::HostInfoTestAccess::reset();
    }
};
// googletest takes ownership of the environment and runs SetUp before the first test, after static
// initialisation.
testing::Environment* const s_network = testing::AddGlobalTestEnvironment(new Network);

using testsupport::AceSpec;
using testsupport::HostSpec;
using testsupport::MakeACL;

zu::security::AccessTokenPtr Token(const Guid& user, std::vector<Guid> groups, std::uint32_t address,
                                   const Guid& domain = k_Domain) {
    return protocolruntimetest::AccessToken::make(domain, user, groups, address);
}

// The granted mask; every result is resolved, so everything else is denied.
std::uint32_t Granted(const ACL& acl, const zu::security::AccessTokenPtr& token) {
    const AccessRights r = acl.getAccessRights(token, 0xFFFFFFFFu);
    EXPECT_EQ(~r.getGranted(), r.getDenied());
    return r.getGranted();
}

constexpr std::uint32_t k_All = 0xFFFFFFFFu;
// Leaves the host half wide open, so that the result shows the user entries alone; in the host
// cases it is the fallback that a closer match replaces.
const HostSpec k_AnyHost{u"*", k_All, 0};

// An entry for the user replaces what group and everyone would give: 4, not 7. Without one, those
// two add up, 2 | 1 = 3, and a caller in no group is left with 1. The order of the entries must
// not matter.
TEST(ACL, UserEntriesInEveryOrder) {
    const AceSpec entries[] = {
        {k_Domain, ACE::EveryoneGroupID, 1, 0},
        {k_Domain, k_Group, 2, 0},
        {k_Domain, k_User, 4, 0},
    };
    // Has to start sorted: next_permutation ends the loop after the last arrangement in sorted
    // order, so from here all six are visited.
    int order[] = {0, 1, 2};
    do {
        const ACL acl =
            MakeACL({entries[order[0]], entries[order[1]], entries[order[2]]}, {k_AnyHost}, false);
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        EXPECT_EQ(4u, Granted(acl, Token(k_User, {k_Group}, k_Plc)));
        EXPECT_EQ(3u, Granted(acl, Token(k_Member, {k_Group}, k_Plc)));
        EXPECT_EQ(1u, Granted(acl, Token(k_Outsider, {}, k_Plc)));
    } while (std::next_permutation(order, order + 3));
}

TEST(ACL, Evaluation) {
    struct Case {
        const char* name;
        ACL acl;
        zu::security::AccessTokenPtr token;
        std::uint32_t granted;
    };
    const auto user = [](std::uint32_t address) { return Token(k_User, {k_Group}, address); };
    // A grant by name pattern needs a confirmed name: the caller with the unconfirmed one falls
    // back to "*" and right 1.
    const std::vector<HostSpec> patternGrants = {{u"*", 1, 0}, {u"*.b.c", k_All, 0}};
    // With the flag on, a denial whose name can't be checked still applies: this one takes right 1
    // from a caller with no name or an unconfirmed one, and ghost.example takes right 2. With the
    // flag off such entries are passed over.
    const std::vector<HostSpec> patternDenies = {k_AnyHost, {u"*.b.c", ~1u, 1}};
    const Case cases[] = {
        {"default list", zu::kestro::config::GetDefaultACL(), user(k_Plc), k_All},
        {"ACEs without host entries", MakeACL({{k_Domain, ACE::EveryoneGroupID, k_All, 0}}, {}, false),
         user(k_Plc), 0},
        {"another domain's entry for the user",
         MakeACL({{k_OtherDomain, k_User, 8, 0}, {k_OtherDomain, ACE::EveryoneGroupID, 1, 0}}, {k_AnyHost},
                 false),
         user(k_Plc), 1},
        {"later own entries merge, groups after the own entry do not",
         MakeACL({{k_Domain, k_User, 4 | 16, 0}, {k_Domain, k_Group, 1, 0}, {k_Domain, k_User, 0, 16}},
                 {k_AnyHost}, false),
         user(k_Plc), 4},
        {"* beside 10.1.*, caller inside", MakeACL({}, {{u"*", 3, 0}, {u"10.1.*", 1, 0}}, false), user(k_Plc),
         1},
        {"* beside 10.1.*, caller outside", MakeACL({}, {{u"*", 3, 0}, {u"10.1.*", 1, 0}}, false),
         user(k_Other), 3},
        {"two 10.* entries: the denial wins", MakeACL({}, {{u"10.*", 3, 0}, {u"10.*", 0, 1}}, false),
         user(k_Plc), 2},
        {"exact address beats *", MakeACL({}, {k_AnyHost, {u"10.1.2.3", 2, 0}}, false), user(k_Plc), 2},
        {"exact address, other caller", MakeACL({}, {k_AnyHost, {u"10.1.2.3", 2, 0}}, false),
         user(k_Neighbour), k_All},
        {"exact name", MakeACL({}, {{u"*", 1, 0}, {u"PLC7.plant.example", 3, 0}}, false), user(k_Plc), 3},
        {"exact name, other caller", MakeACL({}, {{u"*", 1, 0}, {u"plc7.plant.example", 3, 0}}, false),
         user(k_Neighbour), 1},
        {"unresolvable exact name, flag off", MakeACL({}, {k_AnyHost, {u"ghost.example", 0, 2}}, false),
         user(k_Plc), k_All},
        {"unresolvable exact name, flag on", MakeACL({}, {k_AnyHost, {u"ghost.example", 0, 2}}, true),
         user(k_Plc), ~2u},
        {"no reverse name under a *.b.c denial, flag on", MakeACL({}, patternDenies, true), user(k_Nameless),
         ~1u},
        {"no reverse name under a *.b.c denial, flag off", MakeACL({}, patternDenies, false),
         user(k_Nameless), k_All},
        {"confirmed name in capitals under a *.b.c denial", MakeACL({}, patternDenies, false), user(k_Hmi),
         ~1u},
        {"confirmed name in capitals under a *.b.c grant", MakeACL({}, patternGrants, false), user(k_Hmi),
         k_All},
        {"reverse name whose forward lookup misses the caller", MakeACL({}, patternGrants, false),
         user(k_Spoof), 1},
        {"unconfirmed name under a *.b.c denial, flag on", MakeACL({}, patternDenies, true), user(k_Spoof),
         ~1u},
        {"unconfirmed name under a *.b.c denial, flag off", MakeACL({}, patternDenies, false), user(k_Spoof),
         k_All},
        {"confirmed pattern beside an unresolvable exact denial, flag on",
         MakeACL({}, {{u"*.b.c", k_All, 0}, {u"ghost.example", 0, 2}}, true), user(k_Hmi), ~2u},
        {"local caller, entry naming this computer", MakeACL({}, {k_AnyHost, {u"localhost", 1, 0}}, false),
         user(k_Loopback), 1},
        {"own address, entry naming this computer", MakeACL({}, {k_AnyHost, {u"localhost", 1, 0}}, false),
         user(k_Own), 1},
        {"remote caller, entry naming this computer", MakeACL({}, {k_AnyHost, {u"localhost", 1, 0}}, false),
         user(k_Plc), k_All},
        {"local caller, entry with this computer's address",
         MakeACL({}, {k_AnyHost, {u"192.0.2.10", 2, 0}}, false), user(k_Loopback), 2},
        {"null token", zu::kestro::config::GetDefaultACL(), zu::security::AccessTokenPtr(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.granted, Granted(c.acl, c.token));
    }
}

TEST(ACL, Merge) {
    // A node's denial of right 2 to "*", and its flag, reach the effective list.
    ACL effective(false, true);
    // The first constructor argument is the flag for unresolved hosts. The second gives the list a
    // "*" entry that grants everything, which is where the ~2 below comes from, as the node itself
    // grants nothing.
    ACL node(true, false);
    node.addHostEntry(WideString(u"*"), AccessRights(0, 2));
    // Both lists name "*", so the entries become one: all rights less the denied 2. The flag is
    // set if either list has it; merging a list without it does not clear it.
    effective.merge(node);
    ASSERT_EQ(1u, effective.getHostEntries().size());
    EXPECT_TRUE(effective.getHostEntries()[0].getRights() == AccessRights(~2u, 2));
    EXPECT_TRUE(effective.getDenyUnresolvedHosts());
    ACL unchanged(true, false);
    unchanged.merge(ACL(false, false));
    EXPECT_TRUE(unchanged.getDenyUnresolvedHosts());

    ACL a = MakeACL({{k_Domain, k_User, 1, 0}}, {{u"*", 1, 0}}, false);
    const ACL b =
        MakeACL({{k_Domain, k_User, 2, 4}, {k_Domain, k_Member, 8, 0}, {k_OtherDomain, k_User, 16, 0}},
                {{u"10.*", 2, 0}, {u"*", 0, 1}}, false);
    // Entries for the same domain and principal are joined, 1 | 2 granted and 4 denied, while the
    // same user in another domain stays separate. For "*" the denial of 1 removes the earlier
    // grant. New entries go to the end, so 10.* follows "*".
    a.merge(b);
    const ACL expected =
        MakeACL({{k_Domain, k_User, 3, 4}, {k_Domain, k_Member, 8, 0}, {k_OtherDomain, k_User, 16, 0}},
                {{u"*", 0, 1}, {u"10.*", 2, 0}}, false);
    EXPECT_TRUE(a == expected);
}

TEST(ACL, EntriesAndEquality) {
    ACL acl(false, false);
    EXPECT_TRUE(acl.addHostEntry(WideString(u"Plc7"), AccessRights(1, 0)));
    // Host names are compared without regard to case. Adding a known one answers false and
    // replaces its rights, 2 and not 1 | 2, where merge() joins them.
    EXPECT_FALSE(acl.addHostEntry(WideString(u"PLC7"), AccessRights(2, 0)));
    ASSERT_EQ(1u, acl.getHostEntries().size());
    EXPECT_TRUE(acl.getHostEntries()[0] == HostEntry(WideString(u"plc7"), AccessRights(2, 0)));
    EXPECT_EQ(acl.getHostEntries().begin(), acl.findHostEntry(WideString(u"pLc7")));
    EXPECT_EQ(acl.getHostEntries().end(), acl.findHostEntry(WideString(u"plc8")));

    const ACL withACEs = MakeACL({{k_Domain, k_User, 1, 0}, {k_Domain, k_Group, 2, 0}}, {}, false);
    // An ACE is found by domain and principal together, so the same group under k_OtherDomain
    // gives end().
    EXPECT_EQ(withACEs.getACEs().begin() + 1, withACEs.findACE(k_Domain, k_Group));
    EXPECT_EQ(withACEs.getACEs().end(), withACEs.findACE(k_OtherDomain, k_Group));

    EXPECT_TRUE(ACL(false, true) == zu::kestro::config::GetDefaultACL());
    EXPECT_FALSE(ACL(true, true) == ACL(false, true));
    // The order of the host entries is part of equality, the case of their names is not.
    EXPECT_FALSE(MakeACL({}, {{u"a", 1, 0}, {u"b", 1, 0}}, false) ==
                 MakeACL({}, {{u"b", 1, 0}, {u"a", 1, 0}}, false));
    EXPECT_TRUE(MakeACL({}, {{u"A", 1, 0}}, false) == MakeACL({}, {{u"a", 1, 0}}, false));
    EXPECT_EQ(&zu::kestro::config::GetDefaultACL(), &zu::kestro::config::GetDefaultACL());
}

} // namespace
