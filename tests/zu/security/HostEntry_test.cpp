/*
 * Checks how host entries order, compare equal, start out empty and take new rights.
 */
#include "zu/security/HostEntry.h"

#include <gtest/gtest.h>

using zu::security::AccessRights;
using zu::security::HostEntry;
using zu::vor::WideString;

namespace {

TEST(HostEntry, CompareAndEquality) {
    struct Case {
        HostEntry a, b;
        int order;
    };
    // The host decides first, ignoring case, and the rights only break a tie. Plain code unit
    // order would put "B" (0x42) before "a" (0x61), the reverse of the second row, and the larger
    // rights of "a" do not matter there.
    const Case cases[] = {
        {HostEntry(WideString(u"Plc7.Plant"), AccessRights(1, 0)),
         HostEntry(WideString(u"plc7.PLANT"), AccessRights(1, 0)), 0},
        {HostEntry(WideString(u"a"), AccessRights(9, 0)), HostEntry(WideString(u"B"), AccessRights(1, 0)),
         -1},
        {HostEntry(WideString(u"b"), AccessRights(1, 0)), HostEntry(WideString(u"A"), AccessRights(9, 0)), 1},
        {HostEntry(WideString(u"x"), AccessRights(1, 0)), HostEntry(WideString(u"x"), AccessRights(2, 0)),
         -1},
        {HostEntry(WideString(u"x"), AccessRights(2, 0)), HostEntry(WideString(u"x"), AccessRights(1, 0)), 1},
        {HostEntry(WideString(u"x"), AccessRights(1, 0)), HostEntry(WideString(u"x"), AccessRights(1, 4)),
         -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.order, c.a.compare(c.b));
        EXPECT_EQ(c.order == 0, c.a == c.b);
    }
    // A default entry has an empty host, not the "*" pattern, and rights that neither grant nor
    // deny.
    const HostEntry empty;
    EXPECT_TRUE(empty.getHost().empty());
    EXPECT_TRUE(empty.getRights() == AccessRights());
    HostEntry e(WideString(u"*"), AccessRights::noAccess);
    e.setRights(AccessRights::readWriteAccess);
    EXPECT_TRUE(e.getRights() == AccessRights::readWriteAccess);
}

} // namespace
