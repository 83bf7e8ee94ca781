// Helpers for the tests of mergers and splitters: the record of a branch item, a sample value of
// each value type, and a fixture that checks that every node of a test is gone afterwards and that
// leaves the clock running again.
#pragma once

#include "support/NoLiveValues.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/IManyToOne.h"
#include "zu/kestro/sig/IOneToMany.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/vor/StringBase.h"
#include "zuTimeServiceTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace testsupport {

// The connection record of a fan node or branch, which is a base of the item.
inline zu::kestro::sig::ConnectionInfo& RecordOf(zu::kestro::IDataItem* item) {
    auto* const record = dynamic_cast<zu::kestro::sig::ConnectionInfo*>(item);
    EXPECT_NE(nullptr, record);
    return *record;
}

// The branches of a fan node, in its list order.
inline std::vector<zu::kestro::IDataItem*> Listed(zu::kestro::sig::IManyToOne& merger) {
    const zu::vor::Vector<zu::kestro::IDataItem*> inputs = merger.getInputs();
    return std::vector<zu::kestro::IDataItem*>(inputs.begin(), inputs.end());
}
inline std::vector<zu::kestro::IDataItem*> Listed(zu::kestro::sig::IOneToMany& splitter) {
    const zu::vor::Vector<zu::kestro::IDataItem*> outputs = splitter.getOutputs();
    return std::vector<zu::kestro::IDataItem*>(outputs.begin(), outputs.end());
}

// A new fan node, taken down as the wiring does: every branch it still lists, then the node.
template <typename Node>
struct OwnedFan {
    OwnedFan() : node(new Node) {}
    ~OwnedFan() {
        for (zu::kestro::IDataItem* branch : Listed(*node)) {
            branch->release();
        }
        node->release();
    }
    OwnedFan(const OwnedFan&) = delete;
    OwnedFan& operator=(const OwnedFan&) = delete;

    Node* const node;
};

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
