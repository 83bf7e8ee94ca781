/*
 * Drives the quality manager against an owner that records what it is sent. The manager builds a
 * 64-bit quality from at most one bit of its own, chosen by source, value and coercer state, and
 * the bits last given to setSourceQuality. publish() compares quality and status with what was
 * last sent and passes on what differs. The first tests read composeQuality() directly, the later
 * ones follow the calls to the owner.
 */
#include "zu/monads/tag/WendoQualityManager.h"

#include "support/NoLiveValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using zu::monads::tag::IQualityOwner;
using zu::monads::tag::WendoQualityManager;

namespace {

// Records what the manager sends; its source state is set by the test.
class FakeOwner : public IQualityOwner {
public:
    bool noSource = false;
    std::vector<std::uint64_t> qualities;
    std::vector<std::uint32_t> statuses;

    bool hasNoSource() const override { return noSource; }
    void publishQuality(std::uint64_t quality) override { qualities.push_back(quality); }
    void publishStatus(std::uint32_t status) override { statuses.push_back(status); }
};

class WendoQualityManagerTest : public testsupport::NoLiveValues {
protected:
    FakeOwner owner;
    // Must come after owner: members are built in the order of declaration, and the manager is
    // given the owner when it is built.
    WendoQualityManager manager{owner};
};

VarData UInt64(std::uint64_t value) {
    VarData v;
    v.setUInt64(value);
    return v;
}

// No source (0x8) hides no value (0x40), which in turn hides the coercer's 0x400 and 0x200. With
// no source, a value and coercer result 1 the quality is 0x8, not 0x408.
TEST_F(WendoQualityManagerTest, ComposesTheTagsOwnBitInPriorityOrder) {
    struct Case {
        const char* name;
        bool noSource;
        bool hasValue;
        std::uint32_t coercerResult;
        std::uint64_t quality;
    };
    const std::vector<Case> cases = {
        {"no source", true, false, 0, 0x8},     {"no source, with value, coerced", true, true, 1, 0x8},
        {"no value", false, false, 0, 0x40},    {"no value, coerced", false, false, 2, 0x40},
        {"value", false, true, 0, 0x0},         {"clamped high", false, true, 1, 0x400},
        {"clamped low", false, true, 2, 0x200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOwner o;
        o.noSource = c.noSource;
        WendoQualityManager m(o);
        if (c.hasValue) {
            m.setHasValue();
        }
        m.setCoercerResult(c.coercerResult);
        EXPECT_EQ(c.quality, m.composeQuality());
        // The source's bits come on top.
        m.setSourceQuality(UInt64(0x100000010ull));
        EXPECT_EQ(c.quality | 0x100000010ull, m.composeQuality());
    }
}

TEST_F(WendoQualityManagerTest, CoercerResultsOtherThanZeroToTwoAreIgnored) {
    manager.setHasValue();
    manager.setCoercerResult(1);
    // An ignored result leaves the earlier 1 in force, so 0x400 stays; falling back to 0 would
    // give 0 here.
    for (std::uint32_t ignored : {3u, 4u, 0xFFFFFFFFu}) {
        manager.setCoercerResult(ignored);
        EXPECT_EQ(0x400u, manager.composeQuality());
    }
    manager.setCoercerResult(0);
    EXPECT_EQ(0u, manager.composeQuality());
    manager.clearHasValue();
    EXPECT_EQ(0x40u, manager.composeQuality());
}

// The 0x40 bit is the manager's own to set, so it is stripped from what the source sends: 72 is
// 0x48 and is stored as 0x8. A double stops at 0xFFFFFFFF, so 2^32 + 1 is stored as 0xFFFFFFBF.
TEST_F(WendoQualityManagerTest, SourceQualityClearsTheNoValueBit) {
    struct Case {
        const char* name;
        VarData quality;
        std::uint64_t stored;
    };
    const std::vector<Case> cases = {
        {"64-bit, high word 1, low 0x44", UInt64(0x100000044ull), 0x100000004ull},
        {"64-bit, every bit", UInt64(~0ull), ~0ull & ~0x40ull},
        {"double 72", VarData(72.0), 0x8},
        {"double 2^32 + 1: the 32-bit conversion's limit", VarData(4294967297.0), 0xFFFFFFBFull},
        {"bool true", VarData(true), 0x1},
        {"null", VarData(), 0x0},
    };
    // With a source and a value the manager adds no bit of its own, so composeQuality() shows the
    // stored source bits alone.
    manager.setHasValue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.setSourceQuality(c.quality);
        EXPECT_EQ(c.stored, manager.composeQuality());
    }
    // Published with the tag's own bit added.
    manager.setSourceQuality(UInt64(0x100000044ull));
    manager.clearHasValue();
    manager.publish();
    EXPECT_EQ(std::vector<std::uint64_t>({0x100000044ull}), owner.qualities);
    EXPECT_EQ(0x100000044ull >> 32, owner.qualities.back() >> 32);
}

TEST_F(WendoQualityManagerTest, PublishSendsOnlyWhatChanged) {
    // At first the quality is 0 as last published, with nothing to say: nothing is sent.
    manager.setHasValue();
    manager.publish();
    EXPECT_TRUE(owner.qualities.empty());

    manager.clearHasValue();
    manager.publish();
    manager.publish();
    EXPECT_EQ(std::vector<std::uint64_t>({0x40}), owner.qualities);
    EXPECT_TRUE(owner.statuses.empty());

    // A change in the high word alone counts.
    manager.setSourceQuality(UInt64(0x2000000000ull));
    manager.publish();
    EXPECT_EQ(std::vector<std::uint64_t>({0x40, 0x2000000040ull}), owner.qualities);

    // Sent without an output item is still sent: the owner decides, the manager remembers.
    owner.noSource = true;
    // The source state is asked of the owner, so no call on the manager announces the change. 0x8
    // takes the place of 0x40 and the source's high word stays.
    manager.publish();
    manager.publish();
    EXPECT_EQ(std::vector<std::uint64_t>({0x40, 0x2000000040ull, 0x2000000008ull}), owner.qualities);
}

TEST_F(WendoQualityManagerTest, StatusIsSentOnceWhenItChanged) {
    manager.setStatus(0);
    // With no value set, this publish does send quality 0x40; status 0 counts as already sent and
    // is held back.
    manager.publish();
    EXPECT_TRUE(owner.statuses.empty());

    manager.setStatus(5);
    manager.publish();
    manager.publish();
    EXPECT_EQ(std::vector<std::uint32_t>({5}), owner.statuses);
    EXPECT_EQ(5u, manager.getStatus());

    manager.setStatus(5);
    manager.publish();
    EXPECT_EQ(std::vector<std::uint32_t>({5}), owner.statuses);

    // A new word that arrives twice before the publish is still sent.
    manager.setStatus(9);
    manager.setStatus(9);
    manager.publish();
    EXPECT_EQ(std::vector<std::uint32_t>({5, 9}), owner.statuses);
    // The quality went out first, once.
    EXPECT_EQ(std::vector<std::uint64_t>({0x40}), owner.qualities);
}

} // namespace
