// Scaling of a bool tag: the value, or its negation when the tag inverts, in both directions.
#pragma once

#include "zu/monads/tag/ScalerBase.h"

namespace zu {
namespace monads {
namespace tag {

class LogicalScaler : public ScalerBase {
public:
    explicit LogicalScaler(bool invert) noexcept : m_invert(invert) {}

    using ScalerBase::reverseScaleValue;
    using ScalerBase::scaleValue;
    bool scaleValue(const bool& value, Coercer::Result* result) override;
    bool reverseScaleValue(const bool& value, Coercer::Result* result) override;

private:
    bool m_invert;
};

} // namespace tag
} // namespace monads
} // namespace zu
