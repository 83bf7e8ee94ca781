/*
 * Checks how a tag's attribute set is turned into a scaler by setUpScaler and into a pair of
 * update deadbands by setUpDeadbands. Both take the set, a version and a data type code, and the
 * version decides whether members are looked up by number (2) or by name (1); version 0 finds
 * nothing. The two large tests are tables: each row holds a set and the expected outcome, and
 * loops run it over data types. Build and WidthOf reduce the returned objects to plain values that
 * a row can state, and the scaler test then runs numbers through the object to show that its
 * parameters came from the set.
 */
#include "zu/monads/tag/TagPartsSetup.h"

#include "zu/monads/tag/BitArrayScaler.h"
#include "zu/monads/tag/Deadband.h"
#include "zu/monads/tag/LinearScaler.h"
#include "zu/monads/tag/LogicalScaler.h"
#include "zu/monads/tag/SqrtScaler.h"

#include "support/NoLiveValues.h"
#include "support/SameNumber.h"
#include "support/monads/TagAttributeSets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using tagtest::Dict;
using tagtest::Id;
using tagtest::Name;
using testsupport::SameNumber;
using zu::monads::tag::BitArrayScaler;
using zu::monads::tag::Coercer;
using zu::monads::tag::Deadband;
using zu::monads::tag::IDeadband;
using zu::monads::tag::LinearScaler;
using zu::monads::tag::LogicalScaler;
using zu::monads::tag::ScalerBase;
using zu::monads::tag::setUpDeadbands;
using zu::monads::tag::setUpScaler;
using zu::monads::tag::SqrtScaler;

namespace {

class TagPartsSetupTest : public testsupport::NoLiveValues {};

// Types 2 and 10000 belong to none of the groups that get a scaler, so they cover the plain
// refusal.
const std::uint32_t k_AllTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 10000};

// One value for each possible outcome, the exception included, so that a table row can name what
// it expects.
enum class Made { None, Linear, Sqrt, Logical, BitArray, Throws };

// Turns the outcome into words, so that a failed comparison prints a readable name instead of a
// number.
const char* NameOf(Made m) {
    switch (m) {
    case Made::None:
        return "none";
    case Made::Linear:
        return "linear";
    case Made::Sqrt:
        return "square root";
    case Made::Logical:
        return "logical";
    case Made::BitArray:
        return "bit array";
    case Made::Throws:
        return "type error";
    }
    return "?";
}

// Made::Throws when it throws TypeErrorException; the scaler goes to scaler.
Made Build(const VarData& attributes, std::uint32_t version, std::uint32_t dataType, bool hasInput,
           std::unique_ptr<ScalerBase>& scaler) {
    // Only TypeErrorException counts as an outcome; any other exception leaves Build and fails the
    // test. When the call throws, the assignment never happens and scaler keeps what the caller
    // passed in.
    try {
        scaler = setUpScaler(attributes, version, dataType, hasInput);
    } catch (const TypeErrorException&) {
        return Made::Throws;
    }
    if (!scaler) {
        return Made::None;
    }
    // The concrete class is visible only through dynamic_cast, since setUpScaler hands back the
    // base type.
    if (dynamic_cast<LinearScaler*>(scaler.get()) != nullptr) {
        return Made::Linear;
    }
    if (dynamic_cast<SqrtScaler*>(scaler.get()) != nullptr) {
        return Made::Sqrt;
    }
    if (dynamic_cast<LogicalScaler*>(scaler.get()) != nullptr) {
        return Made::Logical;
    }
    if (dynamic_cast<BitArrayScaler*>(scaler.get()) != nullptr) {
        return Made::BitArray;
    }
    return Made::None;
}

// A full Scaling dictionary of version 2: raw 0..100 to engineering 0..10, coerced, inverted, the
// masks 0x0F and 0x3C, with the scaling type and enabled flag given.
VarData ScalingV2(VarData type, bool enabled = true) {
    // Every value differs from the default that applies when the member is left out, so a scaler
    // that ignored the set would give other numbers in the checks below.
    return Dict({{Id(300), VarData(enabled)},
                 {Id(301), type},
                 {Id(302), VarData(0.0)},
                 {Id(303), VarData(100.0)},
                 {Id(304), VarData(0.0)},
                 {Id(305), VarData(10.0)},
                 {Id(306), VarData(true)},
                 {Id(307), VarData(true)},
                 {Id(308), VarData(0x0Fu)},
                 {Id(309), VarData(0x3Cu)}});
}

// Wraps the Scaling dictionary under its numeric key. The version is still passed to setUpScaler
// separately, which lets the same set serve the version 1 and version 0 rows, where the numeric
// key is not found.
VarData SetV2(const VarData& scaling) {
    return Dict({{Id(10), VarData(2.0)}, {Id(111), scaling}});
}

TEST_F(TagPartsSetupTest, ScalerByVariantDataTypeAndInputItem) {
    struct Case {
        const char* name;
        VarData attributes;
        std::uint32_t version;
        Made numeric;  // types 0 and 4 to 12
        // Logical here stands for both outcomes: the loop below turns it into a logical scaler for
        // type 1 and a bit array scaler for type 3.
        Made bits;     // type 1 with an input item: logical; type 3: bit array (else none)
        bool viaNames; // the members were left out: the defaults apply
    };
    // The scaling type matters to the numeric types alone: code 20018 leaves them without a
    // scaler, while types 1 and 3 still get theirs. ScalingEnabled false or a missing Scaling
    // removes both kinds.
    const std::vector<Case> cases = {
        {"Linear", SetV2(ScalingV2(VarData(20016.0))), 2, Made::Linear, Made::Logical, false},
        {"Square Root", SetV2(ScalingV2(VarData(20017.0))), 2, Made::Sqrt, Made::Logical, false},
        {"another code", SetV2(ScalingV2(VarData(20018.0))), 2, Made::None, Made::Logical, false},
        {"ScalingEnabled false", SetV2(ScalingV2(VarData(20016.0), false)), 2, Made::None, Made::None, false},
        {"no Scaling", Dict({{Id(10), VarData(2.0)}}), 2, Made::None, Made::None, false},
        {"version 1, members left out", Dict({{Name(u"Scaling"), VarData::makeDictionary()}}), 1,
         Made::Linear, Made::Logical, true},
        {"version 1, Square Root by text",
         Dict({{Name(u"Scaling"), Dict({{Name(u"NumericScalingType"), VarData(u"Square Root")}})}}), 1,
         Made::Sqrt, Made::Logical, true},
        {"version 1, keyed by numbers", SetV2(ScalingV2(VarData(20016.0))), 1, Made::None, Made::None, false},
        {"version 0", SetV2(ScalingV2(VarData(20016.0))), 0, Made::None, Made::None, false},
        {"Scaling of 5.0", Dict({{Id(111), VarData(5.0)}}), 2, Made::Throws, Made::Throws, false},
        {"Scaling of 5.0, version 1", Dict({{Name(u"Scaling"), VarData(5.0)}}), 1, Made::Throws, Made::Throws,
         false},
    };
    for (const Case& c : cases) {
        for (std::uint32_t type : k_AllTypes) {
            for (bool hasInput : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", type " << type << (hasInput ? ", input" : ""));
                // None stays the expectation for types 2 and 10000, and for types 1 and 3 without
                // an input item.
                Made expected = Made::None;
                // Tested before the type, because a Scaling that is no dictionary throws for every
                // type in the list, even those that would never get a scaler.
                if (c.numeric == Made::Throws) {
                    expected = Made::Throws;
                } else if (type == 0 || (type >= 4 && type <= 12)) {
                    expected = c.numeric;
                } else if (hasInput && c.bits == Made::Logical && type == 1) {
                    expected = Made::Logical;
                } else if (hasInput && c.bits == Made::Logical && type == 3) {
                    expected = Made::BitArray;
                }
                // Fresh for each combination, so it is still null after a throw and the check
                // below skips the value tests.
                std::unique_ptr<ScalerBase> scaler;
                const Made made = Build(c.attributes, c.version, type, hasInput, scaler);
                // An ASSERT, because the switch below picks its value checks by the outcome. The
                // STREQ form compares the text, not the pointers.
                ASSERT_STREQ(NameOf(expected), NameOf(made));
                if (!scaler) {
                    continue;
                }
                // The scaler took its parameters from the set, or the defaults when left out.
                Coercer::Result result = Coercer::k_InRange;
                switch (made) {
                case Made::Linear:
                    // Raw 50 of 0..100 is half the range, so 5 in 0..10; the defaults leave 50 as
                    // it is.
                    EXPECT_TRUE(SameNumber(c.viaNames ? 50.0 : 5.0, scaler->scaleValue(50.0, nullptr)));
                    // Unclamped, 200 would become 20, so coercion holds it at 10 and reports
                    // k_ClampedHigh. With the defaults there is no coercion and 200 passes
                    // through.
                    EXPECT_TRUE(SameNumber(c.viaNames ? 200.0 : 10.0, scaler->scaleValue(200.0, &result)));
                    EXPECT_EQ(c.viaNames ? Coercer::k_InRange : Coercer::k_ClampedHigh, result);
                    break;
                case Made::Sqrt:
                    // The root is taken of the fraction of the raw range: 25 of 100 is 0.25, its
                    // root 0.5, so 5 in 0..10 or 50 by default. Likewise 400 gives a root of 2,
                    // hence 20 clamped to 10, or 200 by default.
                    EXPECT_TRUE(SameNumber(c.viaNames ? 50.0 : 5.0, scaler->scaleValue(25.0, nullptr)));
                    EXPECT_TRUE(SameNumber(c.viaNames ? 200.0 : 10.0, scaler->scaleValue(400.0, &result)));
                    EXPECT_EQ(c.viaNames ? Coercer::k_InRange : Coercer::k_ClampedHigh, result);
                    break;
                case Made::Logical:
                    EXPECT_EQ(c.viaNames, scaler->scaleValue(true, nullptr)); // Invert set unless left out
                    break;
                case Made::BitArray: {
                    std::uint32_t bits = 0;
                    // 0x35 XOR 0x0F is 0x3A, and AND 0x3C leaves 0x38. The other order would give
                    // 0x3B, so this input also pins which mask comes first. Without masks the bits
                    // come back unchanged.
                    EXPECT_TRUE(scaler->scaleValue(VarData(0x35u), nullptr).getBitArray(bits));
                    EXPECT_EQ(c.viaNames ? 0x35u : 0x38u, bits);
                    break;
                }
                default:
                    break;
                }
            }
        }
    }
}

// Gives -1 for a null pointer, since dynamic_cast of null is null. No real width collides with it:
// even a negative fraction yields a positive width.
double WidthOf(const std::unique_ptr<IDeadband>& deadband) {
    const auto* d = dynamic_cast<const Deadband*>(deadband.get());
    return d != nullptr ? d->width() : -1.0;
}

TEST_F(TagPartsSetupTest, DeadbandsFromTheFractionsOfTheScalingRange) {
    const VarData none;
    // Holds the four limits and nothing else; no enabled flag or scaling type is needed for the
    // deadbands.
    const auto scaling = [](double rawMin, double rawMax, double engMin, double engMax) {
        return Dict({{Id(302), VarData(rawMin)},
                     {Id(303), VarData(rawMax)},
                     {Id(304), VarData(engMin)},
                     {Id(305), VarData(engMax)}});
    };
    struct Case {
        const char* name;
        VarData attributes;
        std::uint32_t version;
        double hardware; // the width, or -1 for none
        double client;
    };
    // A width is the size of fraction times range: engineering for hardware, raw for client. In
    // the row "both", 0.5 of 0..10 is 5 and 0.5 of 0..50 is 25. Limits left out default to 0 and
    // 100, so by names an EngineeringMax of 10 gives 1 for hardware, but the client still gets 0.1
    // of 100, which is 10. A fraction of 0 makes a deadband of width 0, unlike a missing one,
    // which makes none.
    const std::vector<Case> cases = {
        {"hardware 0.1 of EngineeringMax 10",
         Dict({{Id(111), scaling(0, 100, 0, 10)}, {Id(106), VarData(0.1)}}), 2, 1.0, -1},
        {"a negative fraction", Dict({{Id(111), scaling(0, 100, 0, 10)}, {Id(106), VarData(-0.1)}}), 2, 1.0,
         -1},
        {"reversed limits", Dict({{Id(111), scaling(100, 0, 10, 0)}, {Id(106), VarData(0.1)}}), 2, 1.0, -1},
        // The client's width spans the raw range.
        {"client from the raw range", Dict({{Id(111), scaling(0, 50, 0, 10)}, {Id(107), VarData(0.1)}}), 2,
         -1, 5.0},
        {"both", Dict({{Id(111), scaling(0, 50, 0, 10)}, {Id(106), VarData(0.5)}, {Id(107), VarData(0.5)}}),
         2, 5.0, 25.0},
        {"no Scaling: 0 to 100", Dict({{Id(106), VarData(0.25)}, {Id(107), VarData(0.5)}}), 2, 25.0, 50.0},
        {"Scaling without limits", Dict({{Id(111), VarData::makeDictionary()}, {Id(106), VarData(0.25)}}), 2,
         25.0, -1},
        {"fraction 0", Dict({{Id(106), VarData(0.0)}}), 2, 0.0, -1},
        {"enabled", Dict({{Id(117), VarData(true)}, {Id(106), VarData(0.1)}}), 2, 10.0, -1},
        {"disabled", Dict({{Id(117), VarData(false)}, {Id(106), VarData(0.1)}, {Id(107), VarData(0.1)}}), 2,
         -1, -1},
        {"no fractions", Dict({{Id(111), scaling(0, 100, 0, 10)}}), 2, -1, -1},
        {"version 1 by names",
         Dict({{Name(u"Scaling"), Dict({{Name(u"EngineeringMax"), VarData(10.0)}})},
               {Name(u"HardwareUpdateDeadband"), VarData(0.1)},
               {Name(u"ClientUpdateDeadband"), VarData(0.1)}}),
         1, 1.0, 10.0},
        {"version 1, names in another case",
         Dict({{Name(u"SCALING"), Dict({{Name(u"engineeringmax"), VarData(10.0)}})},
               {VarData("hardwareUpdateDeadband"), VarData(0.1)}}),
         1, 1.0, -1},
        {"version 1, disabled by name",
         Dict({{Name(u"UpdateDeadbandEnabled"), VarData(false)},
               {Name(u"HardwareUpdateDeadband"), VarData(0.1)}}),
         1, -1, -1},
        {"version 0", Dict({{Id(106), VarData(0.1)}}), 0, -1, -1},
    };
    for (const Case& c : cases) {
        for (std::uint32_t type : {0u, 12u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", type " << type);
            const auto made = setUpDeadbands(c.attributes, c.version, type);
            // Holds for the rows with -1 twice as well: disabled or without fractions, a double
            // type still gets a result, only with both deadbands absent. An empty result is kept
            // for the other types.
            ASSERT_TRUE(made.has_value());
            EXPECT_TRUE(SameNumber(c.hardware, WidthOf(made->hardware)));
            EXPECT_TRUE(SameNumber(c.client, WidthOf(made->client)));
        }
    }
}

TEST_F(TagPartsSetupTest, OnlyDoubleTypesGetDeadbands) {
    // Both fractions are present, so an empty result can come only from the type.
    const VarData attributes = Dict({{Id(106), VarData(0.1)}, {Id(107), VarData(0.1)}});
    for (std::uint32_t type : k_AllTypes) {
        SCOPED_TRACE(type);
        // Types 4 to 11 get a numeric scaler in the test above, yet no deadbands here.
        EXPECT_EQ(type == 0 || type == 12, setUpDeadbands(attributes, 2, type).has_value());
    }
}

TEST_F(TagPartsSetupTest, DeadbandsOfAScalingThatIsNoDictionaryThrow) {
    const VarData attributes = Dict({{Id(111), VarData(5.0)}, {Id(106), VarData(0.1)}});
    // The hardware fraction alone is enough to make the limits be read, and reading them from 5.0
    // throws.
    EXPECT_THROW(setUpDeadbands(attributes, 2, 0), TypeErrorException);
    // Without a fraction the limits are never read.
    EXPECT_TRUE(setUpDeadbands(Dict({{Id(111), VarData(5.0)}}), 2, 0).has_value());
}

} // namespace
