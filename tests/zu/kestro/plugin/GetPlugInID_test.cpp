/*
 * Checks how a plug-in's name turns into its numeric ID, by running a table of names with expected
 * IDs through GetPlugInID. Upper and lower case give the same ID, while a missing period or an
 * extra space gives 0. The default client constant must agree with the client rows.
 */
#include "zu/kestro/plugin/GetPlugInID.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using zu::kestro::plugin::GetPlugInID;
using zu::vor::WideString;

TEST(GetPlugInID, KnownNamesWithoutRegardToAsciiCase) {
    const struct {
        const char16_t* name;
        std::uint32_t id;
    } cases[] = {
        {u"", 0},
        {u"WendoRTClient", 10000},
        {u"wendortclient", 10000},
        {u"WendoRTServer", 20000},
        {u"WENDORTSERVER", 20000},
        {u"ZU Gantrel Plugin.", 30000},
        {u"zu gantrel plugin.", 30000},
        {u"ZU Gantrel Plugin", 0}, // the final period belongs to the name
        {u"Varkoth 5", 40000},
        {u"varkoth 5", 40000},
        {u"Varkoth  5", 0},
        {u"ZEL", 400},
        {u"zel", 400},
        {u"ZEL ", 0},
        {u"WendoRTServer2", 0},
        {u"\u017AEL", 0}, // only ASCII letters fold
        {u"anything else", 0},
    };
    for (const auto& c : cases) {
        // The name's length is printed on failure and helps to tell near-equal rows apart.
        EXPECT_EQ(c.id, GetPlugInID(WideString(c.name))) << WideString(c.name).size();
    }
    EXPECT_EQ(10000u, zu::kestro::plugin::k_defaultRTClientPlugin);
}

} // namespace
