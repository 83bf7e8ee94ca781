// The two console levels are read from the system INI file when the module is loaded. The
// build writes this test's settings file (ShowEvents=2, ShowReleaseAsserts=true) before it runs.
#include "zu/vor/osdep/DebugOutput.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace zu::vor::osdep;

namespace {

TEST(ConsoleLevelsAtLoad, ReadFromTheSystemIniFileOnce) {
    EXPECT_EQ(2, ShowEventsForTest());
    EXPECT_TRUE(ShowAssertDialogForTest());

    vxtest::ConsoleCapture console;
    OutputReleaseAssertion("false", "shown", "zu/vor/X", 3);
    EXPECT_EQ("zu/vor/X(3): Release Assertion failed: shown\a\n", console.take());

    // A later change of the file is read by the readers, but not by the outputs.
    const std::string path = zuRtHostPath("/zu-rt.ini");
    std::stringstream original;
    original << std::ifstream(path, std::ios::binary).rdbuf();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "[ZFV]\nShowEvents=0\nShowReleaseAsserts=False\n";
    EXPECT_EQ(0, GetShowEvents());
    EXPECT_FALSE(GetShowAssertDialog());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << original.str();

    EXPECT_EQ(2, ShowEventsForTest());
    EXPECT_TRUE(ShowAssertDialogForTest());
    OutputReleaseAssertion("false", "still shown", "zu/vor/X", 4);
    EXPECT_EQ("zu/vor/X(4): Release Assertion failed: still shown\a\n", console.take());
}

} // namespace
