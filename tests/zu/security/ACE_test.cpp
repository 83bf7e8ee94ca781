/*
 * Checks an access entry's defaults, its rights setter, and its order and equality. WithIds builds
 * the entries by patching single bytes of a serialized sample and reading it back, so the
 * comparisons also rest on deserialize(). The namespace-scope constants are built before the tests
 * run and examined in the first one.
 */
#include "zu/security/ACE.h"

#include "support/HexBytes.h"
#include "support/SecurityRecords.h"

#include <gtest/gtest.h>

#include <cstdint>

using testsupport::Bytes;
using testsupport::FromHex;
using zu::security::AccessRights;
using zu::security::ACE;
using zu::vor::Guid;
using zu::vor::WideString;

namespace {

// Copied during this file's dynamic initialisation: the id is constant-initialised.
const Guid s_earlyEveryone = ACE::EveryoneGroupID;
const ACE s_earlyDefault;

// Byte 8 is the lowest of the principal id, byte 40 of the domain id and byte 32 of the granted
// mask. The rest stays as in the sample, so two results differ just in what is passed here.
ACE WithIds(std::uint8_t domain, std::uint8_t principal, std::uint32_t granted) {
    Bytes in = FromHex(securityrecords::golden::k_GivenACE);
    in[8] = principal;
    in[40] = domain;
    in[32] = static_cast<std::uint8_t>(granted);
    const std::uint8_t* cursor = in.data();
    ACE ace;
    ace.deserialize(cursor, in.data() + in.size());
    return ace;
}

TEST(ACE, EveryoneAndDefaults) {
    EXPECT_TRUE(s_earlyEveryone == Guid(WideString(zu::security::k_GROUPID_EVERYONE)));
    EXPECT_TRUE(s_earlyDefault.getDomainID().isNull());
    EXPECT_TRUE(s_earlyDefault.getPrincipalID().isNull());
    EXPECT_TRUE(s_earlyDefault.getRights() == AccessRights());
    ACE copy(WithIds(1, 2, 4));
    copy.setRights(AccessRights::fullAccess);
    EXPECT_TRUE(copy.getRights() == AccessRights::fullAccess);
}

TEST(ACE, CompareAndEquality) {
    // Data1's lowest byte decides the order of the ids built here.
    struct Case {
        ACE a, b;
        int order;
    };
    // In the second case domain 1 against 2 settles the order at -1, though principal and rights,
    // 9 against 1, point the other way.
    const Case cases[] = {
        {WithIds(1, 1, 1), WithIds(1, 1, 1), 0},  {WithIds(1, 9, 9), WithIds(2, 1, 1), -1}, // domain first
        {WithIds(2, 1, 1), WithIds(1, 9, 9), 1},  {WithIds(1, 1, 9), WithIds(1, 2, 1), -1}, // then principal
        {WithIds(1, 1, 1), WithIds(1, 1, 2), -1},                                           // then rights
        {WithIds(1, 1, 2), WithIds(1, 1, 1), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.order, c.a.compare(c.b));
        EXPECT_EQ(c.order == 0, c.a == c.b);
    }
    const ACE one = WithIds(3, 3, 3);
    EXPECT_EQ(0, one.compare(one));
}

} // namespace
