/*
 * Checks the rules that decide which configuration type may change what another type owns, along
 * with the settings and the registry those rules read. ConfigTypeInfo is used through static
 * calls, so its state is shared by all tests in the process: RestartWith writes or removes
 * zu-rt.ini and then resets, which empties the registry and reads the settings again. Types have
 * to be registered after that step. canModify then combines the method and preferred type from the
 * settings with the priorities from the registry, and the grids hold the expected answer for each
 * pair of caller and owner.
 */
#include "zu/kestro/config/ConfigTypeInfo.h"

#include "zu/kestro/config/ConfigTypeInfoTest.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

using namespace zu::kestro::config;

namespace {

using Method = ConfigPreferenceMethod;

// The settings file lies in the test's own root; outside the test driver the project's default
// file would be changed, so nothing is touched and the test fails.
bool OwnRoot() {
    if (std::getenv("ZU_RT_ROOT") == nullptr) {
        ADD_FAILURE() << "ZU_RT_ROOT is not set: run the test through ctest";
        return false;
    }
    return true;
}

void RemoveSettings() {
    if (OwnRoot()) {
        std::remove(zuRtHostPath("/zu-rt.ini").c_str());
    }
}

// Writes the settings file (none for null) and reads the settings again into an empty registry.
void RestartWith(const char* settings) {
    RemoveSettings();
    if (settings != nullptr && OwnRoot()) {
        // The stream is a temporary, closed at the end of the statement, so the text is written
        // out before reset() reads it. Binary mode keeps each \n as a single byte.
        std::ofstream(zuRtHostPath("/zu-rt.ini"), std::ios::binary | std::ios::trunc) << settings;
    }
    ConfigTypeInfoTestAccess::reset();
}

// Both ends of a test go back to no file and an empty registry, so neither settings nor registered
// types carry over into the next one.
class ConfigTypes : public testing::Test {
protected:
    void SetUp() override { RestartWith(nullptr); }
    void TearDown() override { RestartWith(nullptr); }
};

// ---- The settings ----

// The console line of an invalid value; the source line is written as '#'.
std::string InvalidValue(const std::string& value, const std::string& key) {
    return "zu/kestro/config/ConfigTypeInfo(#): Release Assertion failed: Invalid value:" + value +
           " for ini key: " + key + "\a\n";
}

// The line number in the report moves whenever the source is edited, so it is masked:
// "ConfigTypeInfo(57)" becomes "ConfigTypeInfo(#)" and can match InvalidValue.
std::string WithoutLineNumbers(const std::string& console) {
    return std::regex_replace(console, std::regex("ConfigTypeInfo\\([0-9]+\\)"), "ConfigTypeInfo(#)");
}

TEST_F(ConfigTypes, SettingsSelectMethodAndPreferredTypeAndReportInvalidValues) {
    struct Case {
        const char* settings; // null: no file
        Method method;
        std::uint32_t preferred;
        std::string console;
    };
    // With no usable value the method is Default and the type 400. The type words give unknown
    // 100, wendodynamic 200, file 300, zel 400 and controllerengine 500; a number such as 300
    // isn't accepted as text. The word for the Default method is spelled "Deafult": "Default" is
    // reported as invalid and reaches the same method only through the fallback. Each key falls
    // back alone, so a bad ConfigPrefMeth beside File still gives 300.
    const Case cases[] = {
        {nullptr, Method::Default, 400, ""},
        {"", Method::Default, 400, ""},
        {"[ZFV]\n", Method::Default, 400, ""},
        {"[Other]\nConfigPrefMeth=Last\nSpecificConfigType=File\n", Method::Default, 400, ""},
        // Every accepted text, in any case.
        {"[ZFV]\nConfigPrefMeth=dEAFULT\n", Method::Default, 400, ""},
        {"[ZFV]\nConfigPrefMeth=LAST\n", Method::Last, 400, ""},
        {"[ZFV]\nConfigPrefMeth=specific\n", Method::SpecificThenDefault, 400, ""},
        {"[ZFV]\nConfigPrefMeth=specificthenlast\n", Method::SpecificThenLast, 400, ""},
        {"[ZFV]\nSpecificConfigType=unknown\n", Method::Default, 100, ""},
        {"[ZFV]\nSpecificConfigType=WENDODYNAMIC\n", Method::Default, 200, ""},
        {"[ZFV]\nSpecificConfigType=fIle\n", Method::Default, 300, ""},
        {"[ZFV]\nSpecificConfigType=Zel\n", Method::Default, 400, ""},
        {"[zfv]\nconfigprefmeth=Last\nSPECIFICCONFIGTYPE=ControllerENGINE\n", Method::Last, 500, ""},
        // A blank value counts as absent.
        {"[ZFV]\nConfigPrefMeth=\nSpecificConfigType=   \n", Method::Default, 400, ""},
        // Anything else: the assertion naming the key, then the default.
        {"[ZFV]\nConfigPrefMeth=Default\n", Method::Default, 400, InvalidValue("Default", "ConfigPrefMeth")},
        {"[ZFV]\nConfigPrefMeth=SpecificThen\nSpecificConfigType=File\n", Method::Default, 300,
         InvalidValue("SpecificThen", "ConfigPrefMeth")},
        {"[ZFV]\nSpecificConfigType=Default\n", Method::Default, 400,
         InvalidValue("Default", "SpecificConfigType")},
        {"[ZFV]\nConfigPrefMeth=Last\nSpecificConfigType=300\n", Method::Last, 400,
         InvalidValue("300", "SpecificConfigType")},
        {"[ZFV]\nSpecificConfigType=ZE\n", Method::Default, 400, InvalidValue("ZE", "SpecificConfigType")},
        // The method is read first, whatever the order in the file.
        {"[ZFV]\nSpecificConfigType=Engine\nConfigPrefMeth=Newest\n", Method::Default, 400,
         InvalidValue("Newest", "ConfigPrefMeth") + InvalidValue("Engine", "SpecificConfigType")},
    };
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings != nullptr ? c.settings : "(no file)");
        RestartWith(c.settings);
        EXPECT_EQ(c.method, ConfigTypeInfoTestAccess::preferenceMethod());
        EXPECT_EQ(c.preferred, ConfigTypeInfoTestAccess::preferredType());
        // The console is taken in each pass, also for rows that expect no output, so that a report
        // is charged to the row that caused it.
        EXPECT_EQ(c.console, WithoutLineNumbers(console.take()));
    }
}

// ---- The registry ----

TEST_F(ConfigTypes, AnIdKeepsItsFirstRecordAndItsFlags) {
    // A record is {id, capabilities, priority}. The second one for 400 would lower the priority to
    // 100 and remove the capabilities; all of it is ignored, and the flags set in between survive.
    ConfigTypeInfo::registerType({400, 3, 400});
    ConfigTypeInfo::setDirty(400);
    ConfigTypeInfo::setUpdating(400, true);
    ConfigTypeInfo::registerType({400, 0, 100});
    EXPECT_EQ(400u, ConfigTypeInfo::getPriority(400));
    EXPECT_TRUE(ConfigTypeInfo::hasCapability(2, 400));
    EXPECT_TRUE(ConfigTypeInfoTestAccess::updating(400));
    EXPECT_TRUE(ConfigTypeInfo::testAndClearDirty(400));
}

TEST_F(ConfigTypes, CapabilitiesShareABitWithTheMask) {
    ConfigTypeInfo::registerType({400, 3, 400});
    ConfigTypeInfo::registerType({500, 2, 500});
    ConfigTypeInfo::registerType({200, 0, 200});
    struct Case {
        std::uint32_t mask;
        std::uint32_t type;
        bool expected;
    };
    // The answer is true when mask and capabilities have a common bit: 3 & 2 = 2 is enough for
    // type 500 although it lacks bit 1, while 4 & 3 = 0 fails for 400. Mask 0 matches nothing, and
    // an unregistered type such as 300 fails even with all mask bits set.
    const Case cases[] = {
        {1, 400, true},
        {2, 400, true},
        {4, 400, false},
        {0, 400, false},
        {1, 500, false},
        {2, 500, true},
        {3, 500, true},
        {1, 200, false},
        {0xFFFFFFFFu, 200, false},
        {1, 300, false},
        {0xFFFFFFFFu, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ConfigTypeInfo::hasCapability(c.mask, c.type)) << c.mask << " of " << c.type;
    }
}

TEST_F(ConfigTypes, FlagsSetAndClearPerType) {
    ConfigTypeInfo::registerType({400, 3, 400});
    ConfigTypeInfo::registerType({500, 2, 500});
    EXPECT_FALSE(ConfigTypeInfoTestAccess::updating(400));
    EXPECT_FALSE(ConfigTypeInfo::testAndClearDirty(400));

    // Dirty is a flag and not a count: two calls to setDirty are used up by one testAndClearDirty.
    // Asking about 500 in between leaves the flag of 400 alone.
    ConfigTypeInfo::setDirty(400);
    ConfigTypeInfo::setDirty(400);
    EXPECT_FALSE(ConfigTypeInfo::testAndClearDirty(500));
    EXPECT_TRUE(ConfigTypeInfo::testAndClearDirty(400));
    EXPECT_FALSE(ConfigTypeInfo::testAndClearDirty(400));

    ConfigTypeInfo::setUpdating(500, true);
    EXPECT_TRUE(ConfigTypeInfoTestAccess::updating(500));
    EXPECT_FALSE(ConfigTypeInfoTestAccess::updating(400));
    // The two flags of a type are independent: reading and clearing dirty leaves updating set.
    ConfigTypeInfo::setDirty(500);
    EXPECT_TRUE(ConfigTypeInfo::testAndClearDirty(500));
    EXPECT_TRUE(ConfigTypeInfoTestAccess::updating(500));
    ConfigTypeInfo::setUpdating(500, false);
    EXPECT_FALSE(ConfigTypeInfoTestAccess::updating(500));
}

TEST_F(ConfigTypes, AnUnregisteredIdAnswersFalseOrZeroAndIsNotEntered) {
    // Setting a flag on an unknown id is silently dropped, neither kept for a later registration
    // nor turned into an empty record. Such a record would win over the real one, since the first
    // record of an id stays.
    ConfigTypeInfo::setDirty(600);
    ConfigTypeInfo::setUpdating(600, true);
    EXPECT_FALSE(ConfigTypeInfo::hasCapability(0xFFFFFFFFu, 600));
    EXPECT_EQ(0u, ConfigTypeInfo::getPriority(600));
    EXPECT_FALSE(ConfigTypeInfo::testAndClearDirty(600));
    EXPECT_FALSE(ConfigTypeInfoTestAccess::updating(600));

    // Nothing above left a record behind that would keep the real one out.
    ConfigTypeInfo::registerType({600, 1, 50});
    EXPECT_EQ(50u, ConfigTypeInfo::getPriority(600));
    EXPECT_TRUE(ConfigTypeInfo::hasCapability(1, 600));
    EXPECT_FALSE(ConfigTypeInfo::testAndClearDirty(600));
    EXPECT_FALSE(ConfigTypeInfoTestAccess::updating(600));
}

TEST_F(ConfigTypes, TheResetEmptiesTheRegistry) {
    ConfigTypeInfo::registerType({400, 3, 400});
    ConfigTypeInfoTestAccess::reset();
    // 0 is also the answer for an id that was never registered, so it shows that the record is
    // gone.
    EXPECT_EQ(0u, ConfigTypeInfo::getPriority(400));
}

// ---- The conflict rule ----

// The types of the grid, in the order of its rows (caller) and columns (owner): 600 is
// registered with priority 0x80000000, 700 is not registered; the others have their id as
// priority.
constexpr std::uint32_t k_gridTypes[] = {0, 100, 200, 300, 400, 500, 600, 0xFFFFFFFFu, 700};
constexpr std::size_t k_gridSize = sizeof k_gridTypes / sizeof k_gridTypes[0];

// Type 0 is left unregistered like 700, and both answer priority 0 that way. The 0x80000000 of
// type 600 tests the comparison: read as a signed number it would be negative and rank below 100,
// but the grids rank it above 500.
void RegisterGridTypes() {
    for (std::uint32_t type : {100u, 200u, 300u, 400u, 500u, 0xFFFFFFFFu}) {
        ConfigTypeInfo::registerType({type, 0, type});
    }
    ConfigTypeInfo::registerType({600, 0, 0x80000000u});
}

// Row: caller; column: owner; '+' allowed, '-' refused.
using Grid = std::array<const char*, k_gridSize>;

//                                  Owners: 0  100  200  300  400  500  600  FFFFFFFF  700
const Grid k_byPriority = {"+--------",  // 0 changes only type 0
                           "++------+",  // 100
                           "+++-----+",  // 200
                           "++++----+",  // 300
                           "+++++---+",  // 400
                           "++++++--+",  // 500
                           "+++++++-+",  // 600: 0x80000000 is more than 500
                           "+++++++++",  // FFFFFFFF changes everything
                           "+-------+"}; // 700 counts priority 0
// Priorities no longer count, yet three things hold as in the other grids: caller 0 may change
// only type 0, caller FFFFFFFF may change everything, and what FFFFFFFF owns is closed to the
// rest. Even the unregistered 700 may change all other types.
const Grid k_latestWins = {"+--------", "+++++++-+", "+++++++-+", "+++++++-+", "+++++++-+",
                           "+++++++-+", "+++++++-+", "+++++++++", "+++++++-+"};
// The preferred type 400 wins in both directions: it may change all but FFFFFFFF, and what it owns
// is closed to others except FFFFFFFF. So 500 may not change 400 despite its higher priority.
// Pairs without 400 go by priority.
const Grid k_specificZelThenPriority = {"+--------",   // 0
                                        "++------+",   // 100
                                        "+++-----+",   // 200
                                        "++++----+",   // 300
                                        "+++++++-+",   // 400 overrides everybody but the engine
                                        "++++-+--+",   // 500
                                        "++++-++-+",   // 600
                                        "+++++++++",   // FFFFFFFF
                                        "+-------+"};  // 700
// The same rule with 300 preferred: 400 may not change 300 although it ranks higher, and 300 may
// change 500 although it ranks lower.
const Grid k_specificFileThenPriority = {"+--------",  // 0
                                         "++------+",  // 100
                                         "+++-----+",  // 200
                                         "+++++++-+",  // 300
                                         "+++-+---+",  // 400
                                         "+++-++--+",  // 500
                                         "+++-+++-+",  // 600
                                         "+++++++++",  // FFFFFFFF
                                         "+-------+"}; // 700
// Pairs without the preferred 400 go to the latest caller, so 100 may change 500 here but not 400.
const Grid k_specificZelThenLatest = {"+--------",     // 0
                                      "++++-++-+",     // 100
                                      "++++-++-+",     // 200
                                      "++++-++-+",     // 300
                                      "+++++++-+",     // 400
                                      "++++-++-+",     // 500
                                      "++++-++-+",     // 600
                                      "+++++++++",     // FFFFFFFF
                                      "++++-++-+"};    // 700
// With 300 preferred the closed column moves: 100 may change 400 but not 300.
const Grid k_specificFileThenLatest = {"+--------",    // 0
                                       "+++-+++-+",    // 100
                                       "+++-+++-+",    // 200
                                       "+++++++-+",    // 300
                                       "+++-+++-+",    // 400
                                       "+++-+++-+",    // 500
                                       "+++-+++-+",    // 600
                                       "+++++++++",    // FFFFFFFF
                                       "+++-+++-+"};   // 700

TEST_F(ConfigTypes, CanModifyFollowsTheMethodAndThePreferredType) {
    struct Case {
        const char* settings;
        const Grid& grid;
    };
    // Each method appears with two preferred types. Deafult and Last use one grid for both, which
    // shows that the preferred type has no effect there; the two Specific methods need a grid for
    // each.
    const Case cases[] = {
        {"[ZFV]\nConfigPrefMeth=Deafult\nSpecificConfigType=ZEL\n", k_byPriority},
        {"[ZFV]\nConfigPrefMeth=Deafult\nSpecificConfigType=File\n", k_byPriority},
        {"[ZFV]\nConfigPrefMeth=Last\nSpecificConfigType=ZEL\n", k_latestWins},
        {"[ZFV]\nConfigPrefMeth=Last\nSpecificConfigType=File\n", k_latestWins},
        {"[ZFV]\nConfigPrefMeth=Specific\nSpecificConfigType=ZEL\n", k_specificZelThenPriority},
        {"[ZFV]\nConfigPrefMeth=Specific\nSpecificConfigType=File\n", k_specificFileThenPriority},
        {"[ZFV]\nConfigPrefMeth=SpecificThenLast\nSpecificConfigType=ZEL\n", k_specificZelThenLatest},
        {"[ZFV]\nConfigPrefMeth=SpecificThenLast\nSpecificConfigType=File\n", k_specificFileThenLatest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        RestartWith(c.settings);
        // Registration follows the restart because the reset inside it empties the registry; in
        // the other order the types would all count as priority 0.
        RegisterGridTypes();
        for (std::size_t row = 0; row < k_gridSize; ++row) {
            for (std::size_t column = 0; column < k_gridSize; ++column) {
                const bool expected = c.grid[row][column] == '+';
                EXPECT_EQ(expected, ConfigTypeInfo::canModify(k_gridTypes[row], k_gridTypes[column]))
                    << "caller " << k_gridTypes[row] << ", owner " << k_gridTypes[column];
            }
        }
    }
}

} // namespace
