/*
 * Checks how a tag's prototype value maps to a numeric data type, and how that number maps on to a
 * stream type and a zero value. The first two tests go forward, from a bare value and from an
 * attribute set. The last one goes the other way and feeds each zero value that is not null back
 * into the forward mapping, which holds the two directions together.
 */
#include "zu/monads/tag/TagDataType.h"

#include "support/NoLiveValues.h"
#include "support/monads/TagAttributeSets.h"

#include "zu/vor/FlexData.h"
#include "zu/vor/FlexDataTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using tagtest::Dict;
using tagtest::Id;
using tagtest::Name;
using tagtest::Show;
using zu::monads::tag::dataTypeOfAttributes;
using zu::monads::tag::dataTypeOfPrototype;
using zu::monads::tag::streamTypeOfDataType;
using zu::monads::tag::zeroValueOfDataType;
using zu::vor::FlexData;

namespace {

class TagDataTypeTest : public testsupport::NoLiveValues {};

// Sets the type code straight into a FlexData through the test access, which lets a case use 0x300
// beside the two 64-bit types.
VarData Flex(std::int16_t code) {
    FlexData f;
    std::uint32_t size = 0;
    zu::vor::FlexDataTestAccess::setType(f, code, size);
    return VarData(f);
}

TEST_F(TagDataTypeTest, DataTypeOfEveryKindOfPrototype) {
    struct Case {
        const char* name;
        VarData prototype;
        std::uint32_t dataType;
    };
    std::vector<Case> cases = {
        {"double", VarData(0.0), 0},
        {"bool", VarData(false), 1},
        {"narrow text", VarData("x"), 2},
        {"empty narrow text", VarData(""), 2},
        {"bit array", VarData(0u), 3},
        {"signed 64-bit FlexData", VarData(FlexData(static_cast<std::int64_t>(-2))), 4},
        {"unsigned 64-bit FlexData", VarData(FlexData(static_cast<std::uint64_t>(7))), 5},
        {"FlexData 0x300", Flex(0x300), 10000},
        {"wide text", VarData(u"x"), 10000},
        {"no value", VarData(), 10000},
        {"a dictionary", VarData::makeDictionary(), 10000},
        {"an absolute time", VarData(zu::vor::AbsTime::min), 10000},
    };
    // Sub-kinds 1 to 7 map to data types 6 to 12, so sub-kind 3 gives 8. From 9 to 15 the answer
    // is 10000, the same as for a wide text or no value.
    for (std::uint32_t subKind = 1; subKind <= 7; ++subKind) {
        cases.push_back({"sub-kind 1 to 7", VarData(subKind, 1.5), subKind + 5});
    }
    for (std::uint32_t subKind = 9; subKind <= 15; ++subKind) {
        cases.push_back({"sub-kind 9 to 15", VarData(subKind, 1.5), 10000});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << Show(c.prototype));
        EXPECT_EQ(c.dataType, dataTypeOfPrototype(c.prototype));
    }
}

// The second argument picks where the prototype is sought: id 104 for version 2, a name for
// version 1. Version 0 takes nothing from id 104 and ends at 10000, as does a version 2 set
// without that id.
TEST_F(TagDataTypeTest, DataTypeOfAnAttributeSetReadsItsPrototypeForTheVersion) {
    EXPECT_EQ(1u, dataTypeOfAttributes(Dict({{Id(10), VarData(2.0)}, {Id(104), VarData(true)}}), 2));
    EXPECT_EQ(3u, dataTypeOfAttributes(Dict({{Name(u"prototype"), VarData(5u)}}), 1));
    EXPECT_EQ(10000u, dataTypeOfAttributes(Dict({{Id(10), VarData(2.0)}}), 2));
    EXPECT_EQ(10000u, dataTypeOfAttributes(Dict({{Id(104), VarData(true)}}), 0));
}

TEST_F(TagDataTypeTest, StreamTypeAndZeroValueOfEachDataType) {
    struct Case {
        std::uint32_t dataType;
        std::uint32_t streamType;
        const char* zero;
    } const cases[] = {
        {0, 1, "d:0"},        {1, 2, "b:false"},       {2, 0, "s:"},    {3, 0, "bits:0x0"},
        {4, 0, "flex 0x400"}, {5, 0, "flex 0x401"},    {6, 0, "d1:0"},  {7, 0, "d2:0"},
        {8, 0, "d3:0"},       {9, 0, "d4:0"},          {10, 0, "d5:0"}, {11, 0, "d6:0"},
        {12, 0, "d7:0"},      {10000, 0, "null"},      {13, 1, "null"}, {9999, 1, "null"},
        {10001, 1, "null"},   {0xFFFFFFFF, 1, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataType);
        EXPECT_EQ(c.streamType, streamTypeOfDataType(c.dataType));
        const VarData zero = zeroValueOfDataType(c.dataType);
        EXPECT_EQ(c.zero, Show(zero));
        // For FlexData the shown text holds just the type code, so the number is checked apart.
        if (zero.getTypeCode() == VarData::k_FlexData) {
            EXPECT_EQ(0.0, zero.getFlexData()->toDouble());
        }
        // The zero value is of the data type it is for.
        if (zero.getTypeCode() != VarData::k_Null) {
            // Null is left out because it maps to 10000 alone: data type 13 also has a null zero
            // value and would come back as 10000.
            EXPECT_EQ(c.dataType, dataTypeOfPrototype(zero));
        }
    }
}

} // namespace
