// The root of the tag's scalers. scaleValue turns a raw value from the source into the
// engineering value readers see; reverseScaleValue turns an engineering value written by a
// client back into a raw value. Every call may report, through a result pointer that may be
// null, whether the value was coerced.
//
// The bodies here are the identity: the scale overloads report k_InRange, the reverse overloads
// leave the result alone. A scaler overrides the overloads of the kinds it scales; the double and
// bool overloads of every scaler allocate nothing.
//
// Engine thread only, like the tag that owns the scaler.
#pragma once

#include "zu/monads/tag/Coercer.h"

#include "wendo/qystatic/VarData.h"

#include <cstdint>

namespace zu {
namespace vor {
class FlexData;
} // namespace vor

namespace monads {
namespace tag {

class ScalerBase {
public:
    ScalerBase() = default;
    ScalerBase(const ScalerBase&) = delete;
    ScalerBase& operator=(const ScalerBase&) = delete;
    virtual ~ScalerBase() = default;

    virtual double scaleValue(const double& value, Coercer::Result* result);
    virtual bool scaleValue(const bool& value, Coercer::Result* result);
    virtual VarData scaleValue(const VarData& value, Coercer::Result* result);
    virtual double reverseScaleValue(const double& value, Coercer::Result* result);
    virtual bool reverseScaleValue(const bool& value, Coercer::Result* result);
    virtual VarData reverseScaleValue(const VarData& value, Coercer::Result* result);

    // Stores value, truncated toward zero, into out as a 64-bit integer of flexType (0x400
    // signed, 0x401 unsigned) and answers true; any other type answers false and leaves out
    // alone. Values beyond the type's range store its limit and report the side (a negative value
    // stores 0 as unsigned without a report); a NaN stores 0 without a report.
    static bool convertToFlexInteger(const double& value, const std::uint32_t& flexType,
                                     Coercer::Result* result, zu::vor::FlexData& out);

protected:
    // The VarData form of a numeric scaler's double overloads: a double keeps its numeric
    // sub-kind; a 64-bit integer FlexData goes through its value as a double and comes back as a
    // FlexData of its type; anything else (other FlexData types included) is left to the
    // identity.
    VarData scaleNumber(const VarData& value, Coercer::Result* result, bool reverse);
};

} // namespace tag
} // namespace monads
} // namespace zu
