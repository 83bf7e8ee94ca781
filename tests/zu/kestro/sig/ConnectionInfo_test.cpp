/*
 * Checks the record that holds an item's place in the wiring: its owner, stream types and flags,
 * the links to its neighbours, and the sets of peer records. The tests go from construction,
 * through how a browse item becomes types and flags, to when a record counts as connected and what
 * its destruction leaves behind. End points write to a shared CallLog, and an empty log shows that
 * the record kept their addresses without calling them.
 */
#include "zu/kestro/sig/ConnectionInfo.h"

#include "support/NoLiveValues.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"

#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/sig/StreamInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <type_traits>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::FakeEndPoint;

namespace {

// Peers list a record by its address, so a copy would carry links and peers while no peer knew of
// it.
static_assert(!std::is_copy_constructible<ConnectionInfo>::value, "records are copied by nobody");
static_assert(!std::is_copy_assignable<ConnectionInfo>::value, "records are copied by nobody");

using Records = testsupport::NoLiveValues;

void ExpectUnlinked(const ConnectionInfo& r) {
    EXPECT_EQ(nullptr, r.output);
    EXPECT_EQ(nullptr, r.input);
    EXPECT_EQ(nullptr, r.requestInput);
    EXPECT_FALSE(r.isConnected());
}

} // namespace

TEST_F(Records, TheThreeConstructors) {
    CallLog log;
    FakeEndPoint<double, false> item("i", log);

    // The default form leaves both set pointers null, unlike the other two, so sinks and sources
    // of such a record must not be dereferenced.
    const ConnectionInfo adapter;
    EXPECT_EQ(nullptr, adapter.owner);
    EXPECT_EQ(k_StreamNone, adapter.streamInfo.inputType);
    EXPECT_EQ(k_StreamNone, adapter.streamInfo.outputType);
    EXPECT_EQ(0u, adapter.streamInfo.flags);
    EXPECT_EQ(nullptr, adapter.sinks);
    EXPECT_EQ(nullptr, adapter.sources);
    ExpectUnlinked(adapter);

    // One type serves both sides and the flags are stored as given: 399 is 256+128+8+4+2+1 and
    // comes back unchanged.
    const ConnectionInfo typed(&item, k_StreamBool, 399);
    EXPECT_EQ(&item, typed.owner);
    EXPECT_EQ(k_StreamBool, typed.streamInfo.inputType);
    EXPECT_EQ(k_StreamBool, typed.streamInfo.outputType);
    EXPECT_EQ(399u, typed.streamInfo.flags);
    ASSERT_NE(nullptr, typed.sinks);
    ASSERT_NE(nullptr, typed.sources);
    EXPECT_TRUE(typed.sinks->empty());
    EXPECT_TRUE(typed.sources->empty());
    // Two separate sets, or a peer added as a sink would turn up as a source too.
    EXPECT_NE(typed.sinks.get(), typed.sources.get());
    ExpectUnlinked(typed);

    const ConnectionInfo browsed(&item, BrowseItem());
    EXPECT_EQ(&item, browsed.owner);
    ASSERT_NE(nullptr, browsed.sinks);
    ASSERT_NE(nullptr, browsed.sources);
    ExpectUnlinked(browsed);
    EXPECT_TRUE(log.calls.empty());
}

// Access bit 1 gives flag 1 and the input type, bit 2 gives flag 2 and the output type, and bit 4
// gives 4|8. Option bits 2 to 32 move up three places, so 62 becomes 496, which is
// 16|32|64|128|256. A side that is not offered keeps type 4.
TEST_F(Records, TypesAndFlagsFollowTheBrowseItem) {
    struct Case {
        std::uint32_t access;
        std::uint32_t dataType;
        std::uint32_t options;
        std::uint32_t inputType;
        std::uint32_t outputType;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {3, 1, 0, 1, 1, 3},  // sink and source
        {0, 1, 0, 4, 4, 0},  // neither: the type is not taken
        {1, 2, 0, 2, 4, 1},  // sink only
        {2, 0, 0, 4, 0, 2},  // source only
        {4, 3, 0, 4, 4, 12}, // timed alone: both timed flags, no side
        {7, 3, 0, 3, 3, 15},
        {0, 4, 2, 4, 4, 16},
        {0, 4, 4, 4, 4, 32},
        {0, 4, 8, 4, 4, 64},
        {0, 4, 16, 4, 4, 128},
        {0, 4, 32, 4, 4, 256},
        {0, 4, 62, 4, 4, 16 | 32 | 64 | 128 | 256},
        {0xFFFFFFF8u, 0, 0xFFFFFFC1u, 4, 4, 0}, // bits without meaning
        {3, 77, 0, 77, 77, 3},                  // a type code outside 0 to 4 is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "access " << c.access << ", type " << c.dataType << ", options " << c.options);
        BrowseItem item;
        item.access = c.access;
        item.dataType = static_cast<StreamDataType>(c.dataType);
        item.options = c.options;
        const ConnectionInfo r(nullptr, item);
        EXPECT_EQ(c.inputType, r.streamInfo.inputType);
        EXPECT_EQ(c.outputType, r.streamInfo.outputType);
        EXPECT_EQ(c.flags, r.streamInfo.flags);
    }
}

TEST_F(Records, IsConnectedByEachLinkField) {
    CallLog log;
    FakeEndPoint<VarData, true> peer("p", log);
    struct Case {
        const char* field;
        bool connected;
    };
    const Case cases[] = {{"none", false}, {"output", true}, {"input", true}, {"requestInput", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A fresh record for each row, so that one link at most is set and has to be enough by
        // itself.
        ConnectionInfo r(nullptr, k_StreamVarData, 3);
        const std::string field = c.field;
        if (field == "output") {
            r.output = &peer;
        } else if (field == "input") {
            r.input = &peer;
        } else if (field == "requestInput") {
            r.requestInput = &peer;
        }
        EXPECT_EQ(c.connected, r.isConnected());
        // Peers in the sets alone are no hop.
        ConnectionInfo other(nullptr, k_StreamVarData, 3);
        // Both records go out of scope still listed in each other's sets, which relies on a
        // destructor that does not follow peer pointers.
        r.sinks->insert(&other);
        other.sources->insert(&r);
        EXPECT_EQ(c.connected, r.isConnected());
        EXPECT_FALSE(other.isConnected());
    }
}

// The sets are freed (the leak check sees it) and neither the linked items nor the peers hear
// of it; the peers keep their own sets.
TEST_F(Records, ADestroyedRecordFreesItsSetsAndCallsNobody) {
    CallLog log;
    FakeEndPoint<bool, false> up("up", log);
    FakeEndPoint<bool, false> down("down", log);
    ConnectionInfo peer(&up, k_StreamBool, 3);
    // Held by pointer so that it can be destroyed in mid-test, while the items and the peer it
    // refers to are still alive.
    auto r = std::make_unique<ConnectionInfo>(&down, k_StreamBool, 3);
    r->output = &down;
    r->input = &up;
    r->sinks->insert(&peer);
    r->sources->insert(&peer);
    peer.sinks->insert(r.get());
    peer.sources->insert(r.get());
    r.reset();
    EXPECT_TRUE(log.calls.empty());
    // The peer's sets still hold the destroyed record's address. Only their sizes may be looked at
    // now; whoever destroys a linked record has to take it out of its peers' sets.
    EXPECT_EQ(1u, peer.sinks->size());
    EXPECT_EQ(1u, peer.sources->size());
}

TEST_F(Records, PeerSetsAreOrderedByAddress) {
    // Array elements have rising addresses, which makes the expected order known: inserting 2, 0,
    // 1 and 0 again must read back as 0, 1, 2.
    ConnectionInfo records[3];
    ConnectionInfo r(nullptr, k_StreamDouble, 3);
    r.sinks->insert(&records[2]);
    r.sinks->insert(&records[0]);
    r.sinks->insert(&records[1]);
    r.sinks->insert(&records[0]);
    // The second insert of the same record adds nothing. The check is fatal because the three
    // reads below would run past the end of a shorter set.
    ASSERT_EQ(3u, r.sinks->size());
    auto it = r.sinks->begin();
    EXPECT_EQ(&records[0], *it++);
    EXPECT_EQ(&records[1], *it++);
    EXPECT_EQ(&records[2], *it);
}
