// The straight line through (rawMin, engMin) and (rawMax, engMax), with optional coercion: a
// scaled value into the engineering range, a reverse-scaled one into the raw range.
#pragma once

#include "zu/monads/tag/PolynomialScaler.h"

#include <memory>

namespace zu {
namespace monads {
namespace tag {

class LinearScaler : public PolynomialScaler {
public:
    // With coerce: the raw coercer takes the raw limits in the order given (a reversed raw range
    // makes every reverse-scaled value rawMin); the engineering coercer takes the lower of the
    // engineering limits as its minimum.
    LinearScaler(bool coerce, double rawMin, double rawMax, double engMin, double engMax);

    // The VarData overloads are the polynomial's, which come here for each number.
    using PolynomialScaler::reverseScaleValue;
    using PolynomialScaler::scaleValue;
    double scaleValue(const double& value, Coercer::Result* result) override;
    double reverseScaleValue(const double& value, Coercer::Result* result) override;

private:
    std::unique_ptr<Coercer> m_rawCoercer; // null without coercion
    std::unique_ptr<Coercer> m_engCoercer; // null without coercion
};

} // namespace tag
} // namespace monads
} // namespace zu
