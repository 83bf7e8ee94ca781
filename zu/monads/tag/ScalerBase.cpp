/*
 * Supplies the pass-through behaviour that scalers inherit and the shared route by which a numeric
 * scaler handles VarData. scaleNumber unpacks the number, calls the scaler's own double overload
 * through virtual dispatch and packs the answer in the kind it came in. convertToFlexInteger does
 * the packing for 64-bit integers.
 */
#include "zu/monads/tag/ScalerBase.h"

#include "zu/vor/FlexData.h"

#include <cmath>
#include <limits>

namespace zu {
namespace monads {
namespace tag {

namespace {

constexpr std::uint32_t k_FlexInt64 = 0x400;
constexpr std::uint32_t k_FlexUInt64 = 0x401;

} // namespace

double ScalerBase::scaleValue(const double& value, Coercer::Result* result) {
    SetResult(result, Coercer::k_InRange);
    return value;
}

bool ScalerBase::scaleValue(const bool& value, Coercer::Result* result) {
    SetResult(result, Coercer::k_InRange);
    return value;
}

VarData ScalerBase::scaleValue(const VarData& value, Coercer::Result* result) {
    SetResult(result, Coercer::k_InRange);
    return value;
}

// Since the result is left untouched, a caller that reads it must set it beforehand, as
// OutputDataItem::write does with k_InRange.
double ScalerBase::reverseScaleValue(const double& value, Coercer::Result*) {
    return value;
}

bool ScalerBase::reverseScaleValue(const bool& value, Coercer::Result*) {
    return value;
}

VarData ScalerBase::reverseScaleValue(const VarData& value, Coercer::Result*) {
    return value;
}

bool ScalerBase::convertToFlexInteger(const double& value, const std::uint32_t& flexType,
                                      Coercer::Result* result, zu::vor::FlexData& out) {
    // Bounds first, so that only values in range are cast (a cast of any other is undefined).
    // Powers of two are exact doubles.
    const double twoTo63 = std::ldexp(1.0, 63);
    const double twoTo64 = std::ldexp(1.0, 64);
    if (flexType == k_FlexInt64) {
        // 2^63 is one more than the largest signed value, so it is already clamped, while -2^63 is
        // the smallest one and passes the next test.
        if (value >= twoTo63) {
            out.setInt64(std::numeric_limits<std::int64_t>::max());
            SetResult(result, Coercer::k_ClampedHigh);
        } else if (value < -twoTo63) {
            out.setInt64(std::numeric_limits<std::int64_t>::min());
            SetResult(result, Coercer::k_ClampedLow);
        } else if (std::isnan(value)) {
            // Both comparisons above are false for a NaN, so it must be caught here, before the
            // cast.
            out.setInt64(0);
        } else {
            // Nothing is reported for a value in range, so what the scaler stored in result
            // stands; 3.5 is stored as 3.
            out.setInt64(static_cast<std::int64_t>(value));
        }
        return true;
    }
    if (flexType == k_FlexUInt64) {
        if (value >= twoTo64) {
            out.setUInt64(std::numeric_limits<std::uint64_t>::max());
            SetResult(result, Coercer::k_ClampedHigh);
        } else if (std::isnan(value) || value <= -1.0) {
            out.setUInt64(0);
        } else {
            // -1 < value < 2^64: the truncation is representable (0 for the negative fractions).
            out.setUInt64(static_cast<std::uint64_t>(value));
        }
        return true;
    }
    return false;
}

VarData ScalerBase::scaleNumber(const VarData& value, Coercer::Result* result, bool reverse) {
    // These calls are virtual, so they reach the derived scaler's arithmetic and its coercion.
    const auto viaDouble = [&](double x) {
        return reverse ? reverseScaleValue(x, result) : scaleValue(x, result);
    };
    // The qualified names bypass virtual dispatch. An unqualified call would reach the derived
    // VarData overload, which calls scaleNumber again, without end.
    const auto identity = [&]() {
        return reverse ? ScalerBase::reverseScaleValue(value, result) : ScalerBase::scaleValue(value, result);
    };
    switch (value.getTypeCode()) {
    case VarData::k_Double:
        return VarData(value.getSubKind(), viaDouble(value.getDoubleValue()));
    case VarData::k_FlexData: {
        const zu::vor::FlexData* flex = value.getFlexData();
        if (flex == nullptr) {
            return identity(); // a FlexData value without its object holds no number
        }
        // The scaling runs in double and is cut back to the integer type: a signed 7 on a slope of
        // 0.5 gives 3.5 and comes back as 3.
        const double y = viaDouble(flex->toDouble());
        const std::uint32_t type = static_cast<std::uint16_t>(flex->getTypeCode());
        zu::vor::FlexData converted;
        if (convertToFlexInteger(y, type, result, converted)) {
            return VarData(converted);
        }
        return identity();
    }
    default:
        return identity();
    }
}

} // namespace tag
} // namespace monads
} // namespace zu
