#include "zu/monads/tag/TagPartsSetup.h"

#include "zu/monads/tag/BitArrayScaler.h"
#include "zu/monads/tag/Deadband.h"
#include "zu/monads/tag/LinearScaler.h"
#include "zu/monads/tag/LogicalScaler.h"
#include "zu/monads/tag/SqrtScaler.h"
#include "zu/monads/tag/TagAttributeIds.h"

#include <cmath>
#include <initializer_list>

namespace zu {
namespace monads {
namespace tag {

namespace {

// Data type codes of a tag.
constexpr std::uint32_t k_DoubleType = 0;
constexpr std::uint32_t k_BoolType = 1;
constexpr std::uint32_t k_BitArrayType = 3;
constexpr std::uint32_t k_FirstNumericType = 4; // 64-bit FlexData and the numeric sub-kinds
constexpr std::uint32_t k_LastNumericType = 12; // a double of sub-kind 7
constexpr std::uint32_t k_SubKind7Type = 12;

// Reads the attributes of one dictionary (the set itself or its Scaling member) for a version.
class AttributeReader {
public:
    AttributeReader(const VarData& set, std::uint32_t version) noexcept : m_set(set), m_version(version) {}

    // The stored value, and false when the attribute is absent for the version.
    bool find(const TagAttribute& attribute, VarData& value) const {
        if (m_version == 0) {
            return false;
        }
        if (m_version >= 2) {
            const VarData key(static_cast<double>(attribute.id));
            if (!m_set.contains(key)) {
                return false;
            }
            value = m_set.lookup(key);
            return true;
        }
        return findByName(attribute.name, value);
    }
    double number(const TagAttribute& attribute, double byDefault) const {
        VarData value;
        return find(attribute, value) ? value.toDouble() : byDefault;
    }
    bool truth(const TagAttribute& attribute, bool byDefault) const {
        VarData value;
        return find(attribute, value) ? value.toBool() : byDefault;
    }
    VarData value(const TagAttribute& attribute, const VarData& byDefault) const {
        VarData value;
        return find(attribute, value) ? value : byDefault;
    }
    // An enumerated attribute's code; a version-1 set may hold the code's text instead.
    std::uint32_t code(const TagAttribute& attribute, const TagEnumeration& byDefault,
                       std::initializer_list<TagEnumeration> texts) const {
        VarData value;
        if (!find(attribute, value)) {
            return byDefault.code;
        }
        if (m_version == 1 && value.getTypeCode() != VarData::k_Double) {
            const zu::vor::WideString text = value.toUnicodeString();
            for (const TagEnumeration& e : texts) {
                if (text.compare(zu::vor::WideString(e.text)) == 0) {
                    return e.code;
                }
            }
        }
        return value.toUInt32();
    }

private:
    // Attribute names compare without regard to ASCII case; the exact name is tried first.
    bool findByName(const zu::vor::WChar* name, VarData& value) const {
        const VarData key(name);
        if (m_set.contains(key)) {
            value = m_set.lookup(key);
            return true;
        }
        const VarData::DictionaryIterator end = m_set.end();
        for (VarData::DictionaryIterator it = m_set.begin(); it != end; it.next()) {
            const std::uint32_t code = it.key()->getTypeCode();
            if ((code == VarData::k_UnicodeString || code == VarData::k_AnsiString) &&
                it.key()->toUnicodeString().equalsNoCase(name)) {
                value = *it.value();
                return true;
            }
        }
        return false;
    }

    const VarData& m_set;
    std::uint32_t m_version;
};

bool IsNumericType(std::uint32_t dataType) {
    return dataType == k_DoubleType || (dataType >= k_FirstNumericType && dataType <= k_LastNumericType);
}

struct ScalingLimits {
    double rawMin;
    double rawMax;
    double engMin;
    double engMax;
};

ScalingLimits ReadLimits(const AttributeReader& scaling) {
    return {scaling.number(k_RawMinAttrib, 0.0), scaling.number(k_RawMaxAttrib, 100.0),
            scaling.number(k_EngineeringMinAttrib, 0.0), scaling.number(k_EngineeringMaxAttrib, 100.0)};
}

} // namespace

std::unique_ptr<ScalerBase> setUpScaler(const VarData& attributes, std::uint32_t version,
                                        std::uint32_t dataType, bool hasInputItem) {
    const AttributeReader top(attributes, version);
    VarData scalingSet;
    if (!top.find(k_ScalingAttrib, scalingSet)) {
        return nullptr;
    }
    // Reading a member of anything but a dictionary throws the value library's type error.
    const AttributeReader scaling(scalingSet, version);
    if (!scaling.truth(k_ScalingEnabledAttrib, true)) {
        return nullptr;
    }
    if (IsNumericType(dataType)) {
        const std::uint32_t type =
            scaling.code(k_NumericScalingTypeAttrib, k_LinearScaling, {k_LinearScaling, k_SquareRootScaling});
        const bool coerce = scaling.truth(k_CoerceAttrib, false);
        const ScalingLimits l = ReadLimits(scaling);
        if (type == k_LinearScaling.code) {
            return std::make_unique<LinearScaler>(coerce, l.rawMin, l.rawMax, l.engMin, l.engMax);
        }
        if (type == k_SquareRootScaling.code) {
            return std::make_unique<SqrtScaler>(coerce, l.rawMin, l.rawMax, l.engMin, l.engMax);
        }
        return nullptr;
    }
    if (dataType == k_BoolType && hasInputItem) {
        return std::make_unique<LogicalScaler>(scaling.truth(k_InvertAttrib, false));
    }
    if (dataType == k_BitArrayType && hasInputItem) {
        return std::make_unique<BitArrayScaler>(scaling.value(k_InvertMaskAttrib, VarData(0u)),
                                                scaling.value(k_SelectMaskAttrib, VarData(0xFFFFFFFFu)));
    }
    return nullptr;
}

std::optional<TagDeadbands> setUpDeadbands(const VarData& attributes, std::uint32_t version,
                                           std::uint32_t dataType) {
    if (dataType != k_DoubleType && dataType != k_SubKind7Type) {
        return std::nullopt;
    }
    TagDeadbands made;
    const AttributeReader top(attributes, version);
    if (!top.truth(k_UpdateDeadbandEnabledAttrib, true)) {
        return made;
    }
    VarData hardware;
    VarData client;
    const bool hasHardware = top.find(k_HardwareUpdateDeadbandAttrib, hardware);
    const bool hasClient = top.find(k_ClientUpdateDeadbandAttrib, client);
    if (!hasHardware && !hasClient) {
        return made;
    }
    // Without a Scaling attribute the default limits apply: a reader of version 0 finds nothing.
    VarData scalingSet;
    const bool hasScaling = top.find(k_ScalingAttrib, scalingSet);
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
