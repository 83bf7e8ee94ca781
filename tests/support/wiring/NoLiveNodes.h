// A fixture for wiring tests: after every test no wiring node, value object or dictionary
// iterator is left alive.
#pragma once

#include "support/NoLiveValues.h"

#include "zu/kestro/sig/WiringNodeCountTest.h"

#include <gtest/gtest.h>

namespace testsupport {

class NoLiveNodes : public NoLiveValues {
protected:
    void TearDown() override {
        EXPECT_EQ(0, zu::kestro::sig::LiveWiringNodes());
        NoLiveValues::TearDown();
    }
};

} // namespace testsupport
