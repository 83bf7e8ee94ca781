// A fixture for tests of variant values: after every test no value object or dictionary iterator
// of the value library is left alive.
#pragma once

#include "valuelibTest.h"

#include <gtest/gtest.h>

namespace testsupport {

class NoLiveValues : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(0, valuelibTest::liveValueObjects());
        EXPECT_EQ(0, valuelibTest::liveIterators());
    }
};

} // namespace testsupport
