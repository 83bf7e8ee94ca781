// The preferred type and the preference method are read from the system INI file when the
// module is loaded. The build writes this test's settings file before it runs.
#include "zu/kestro/config/ConfigTypeInfo.h"

#include "zu/kestro/config/ConfigTypeInfoTest.h"

#include <gtest/gtest.h>

using namespace zu::kestro::config;

namespace {

TEST(ConfigTypeSettingsAtLoad, AreReadBeforeTheFirstUse) {
    EXPECT_EQ(ConfigPreferenceMethod::SpecificThenLast, ConfigTypeInfoTestAccess::preferenceMethod());
    EXPECT_EQ(300u, ConfigTypeInfoTestAccess::preferredType());

    // The rule uses them: nobody but the engine changes the preferred type's nodes, and the latest
    // writer wins elsewhere, priorities or not.
    ConfigTypeInfo::registerType({400, 3, 400});
    ConfigTypeInfo::registerType({300, 0, 300});
    ConfigTypeInfo::registerType({200, 0, 200});
    EXPECT_FALSE(ConfigTypeInfo::canModify(400, 300));
    EXPECT_TRUE(ConfigTypeInfo::canModify(200, 400));
}

} // namespace
