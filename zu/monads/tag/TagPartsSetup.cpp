#include "zu/monads/tag/TagPartsSetup.h"

#include "zu/monads/tag/BitArrayScaler.h"
#include "zu/monads/tag/Deadband.h"
#include "zu/monads/tag/LinearScaler.h"
#include "zu/monads/tag/LogicalScaler.h"
#include "zu/monads/tag/SqrtScaler.h"
#include "zu/monads/tag/TagAttributeDictionary.h"
#include "zu/monads/tag/TagDataType.h"

#include <cmath>

namespace zu {
namespace monads {
namespace tag {

namespace {

// Reads the attributes of one dictionary (the set itself or its Scaling member) for a version,
// through the attribute dictionary. An attribute the read leaves without value takes the default
// given here: these parts have defaults where the dictionary has none (UpdateDeadbandEnabled) and
// where a version-1 set takes none at all.
class AttributeReader {
public:
    AttributeReader(const VarData& set, std::uint32_t version) noexcept : m_set(set), m_version(version) {}

    // The value, or null when the attribute is absent for the version.
    VarData find(std::uint32_t id) const { return getAttribute(m_set, attributeKey(id), m_version); }
    double number(std::uint32_t id, double byDefault) const {
        const VarData found = find(id);
        return IsAbsent(found) ? byDefault : found.toDouble();
    }
    bool truth(std::uint32_t id, bool byDefault) const {
        const VarData found = find(id);
        return IsAbsent(found) ? byDefault : found.toBool();
    }
    VarData value(std::uint32_t id, const VarData& byDefault) const {
        const VarData found = find(id);
        return IsAbsent(found) ? byDefault : found;
    }

    static bool IsAbsent(const VarData& value) noexcept { return value.getTypeCode() == VarData::k_Null; }

private:
    const VarData& m_set;
    std::uint32_t m_version;
};

bool IsNumericType(std::uint32_t dataType) {
    // The 64-bit FlexData types and the doubles of every numeric sub-kind but the bit array.
    return dataType == k_DoubleDataType ||
           (dataType >= k_SignedFlexDataType && dataType <= k_LastSubKindDataType);
}

struct ScalingLimits {
    double rawMin;
    double rawMax;
    double engMin;
    double engMax;
};

ScalingLimits ReadLimits(const AttributeReader& scaling) {
    return {scaling.number(k_RawMinAttribute, 0.0), scaling.number(k_RawMaxAttribute, 100.0),
            scaling.number(k_EngineeringMinAttribute, 0.0), scaling.number(k_EngineeringMaxAttribute, 100.0)};
}

} // namespace

std::unique_ptr<ScalerBase> setUpScaler(const VarData& attributes, std::uint32_t version,
                                        std::uint32_t dataType, bool hasInputItem) {
    const AttributeReader top(attributes, version);
    const VarData scalingSet = top.find(k_ScalingAttribute);
    if (AttributeReader::IsAbsent(scalingSet)) {
        return nullptr;
    }
    // Reading a member of anything but a dictionary throws the value library's type error.
    const AttributeReader scaling(scalingSet, version);
    if (!scaling.truth(k_ScalingEnabledAttribute, true)) {
        return nullptr;
    }
    if (IsNumericType(dataType)) {
        const VarData type =
            scaling.value(k_NumericScalingTypeAttribute, VarData(static_cast<double>(k_LinearCode)));
        const bool coerce = scaling.truth(k_CoerceAttribute, false);
        const ScalingLimits l = ReadLimits(scaling);
        if (isEnumerationCode(type, k_LinearCode)) {
            return std::make_unique<LinearScaler>(coerce, l.rawMin, l.rawMax, l.engMin, l.engMax);
        }
        if (isEnumerationCode(type, k_SquareRootCode)) {
            return std::make_unique<SqrtScaler>(coerce, l.rawMin, l.rawMax, l.engMin, l.engMax);
        }
        return nullptr;
    }
    if (dataType == k_BoolDataType && hasInputItem) {
        return std::make_unique<LogicalScaler>(scaling.truth(k_InvertAttribute, false));
    }
    if (dataType == k_BitArrayDataType && hasInputItem) {
        return std::make_unique<BitArrayScaler>(scaling.value(k_InvertMaskAttribute, VarData(0u)),
                                                scaling.value(k_SelectMaskAttribute, VarData(0xFFFFFFFFu)));
    }
    return nullptr;
}

std::optional<TagDeadbands> setUpDeadbands(const VarData& attributes, std::uint32_t version,
                                           std::uint32_t dataType) {
    if (dataType != k_DoubleDataType && dataType != k_LastSubKindDataType) {
        return std::nullopt;
    }
    TagDeadbands made;
    const AttributeReader top(attributes, version);
    if (!top.truth(k_UpdateDeadbandEnabledAttribute, true)) {
        return made;
    }
    const VarData hardware = top.find(k_HardwareUpdateDeadbandAttribute);
    const VarData client = top.find(k_ClientUpdateDeadbandAttribute);
    const bool hasHardware = !AttributeReader::IsAbsent(hardware);
    const bool hasClient = !AttributeReader::IsAbsent(client);
    if (!hasHardware && !hasClient) {
        return made;
    }
    // Without a Scaling attribute the default limits apply: a reader of version 0 finds nothing.
    const VarData scalingSet = top.find(k_ScalingAttribute);
    const bool hasScaling = !AttributeReader::IsAbsent(scalingSet);
    const ScalingLimits l = ReadLimits(AttributeReader(scalingSet, hasScaling ? version : 0));
    if (hasHardware) {
        made.hardware =
            std::make_unique<Deadband>(std::fabs(l.engMax - l.engMin) * std::fabs(hardware.toDouble()));
    }
    if (hasClient) {
        // The client's values are engineering values too, but its width spans the raw range.
        made.client =
            std::make_unique<Deadband>(std::fabs(l.rawMax - l.rawMin) * std::fabs(client.toDouble()));
    }
    return made;
}

} // namespace tag
} // namespace monads
} // namespace zu
