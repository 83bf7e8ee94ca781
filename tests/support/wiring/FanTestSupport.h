// Helpers for the tests of mergers and splitters: the record of a branch item, a sample value of
// each value type, and a fixture that checks that every node of a test is gone afterwards and that
// leaves the clock running again.
#pragma once

#include "support/NoLiveValues.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/vor/StringBase.h"
#include "zuTimeServiceTest.h"

#include <gtest/gtest.h>

namespace testsupport {

// The connection record of a fan node or branch, which is a base of the item.
inline zu::kestro::sig::ConnectionInfo& RecordOf(zu::kestro::IDataItem* item) {
    auto* const record = dynamic_cast<zu::kestro::sig::ConnectionInfo*>(item);
    EXPECT_NE(nullptr, record);
    return *record;
}

template <typename T>
T Sample();
template <>
inline double Sample<double>() {
    return 2.5;
}
template <>
inline bool Sample<bool>() {
    return true;
}
template <>
inline zu::vor::NarrowString Sample<zu::vor::NarrowString>() {
    return zu::vor::NarrowString("text");
}
template <>
inline VarData Sample<VarData>() {
    return VarData(7.0);
}

class FanTest : public NoLiveValues {
protected:
    void TearDown() override {
        EXPECT_EQ(0, zu::kestro::sig::LiveWiringNodes());
        zuTimeServiceTest::reset();
        NoLiveValues::TearDown();
    }
};

} // namespace testsupport
