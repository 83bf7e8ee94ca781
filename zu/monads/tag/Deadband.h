// A deadband of a fixed width: a value is taken when it lies at least width away from the old
// one, or when it is the first number after a NaN. A NaN is never taken after a value, nor after
// another NaN. A width of 0 takes every value that is not NaN. Bools are always taken.
#pragma once

#include "zu/monads/tag/IDeadband.h"

namespace zu {
namespace monads {
namespace tag {

class Deadband : public IDeadband {
public:
    explicit Deadband(double width) noexcept : m_width(width) {}

    using IDeadband::newValue;
    bool newValue(const double& newValue, const double& oldValue) const override;
    // Compares the two values as numbers; the tag gives it only doubles.
    bool newValue(const VarData& newValue, const VarData& oldValue) const override;

    double width() const noexcept { return m_width; }

private:
    double m_width;
};

} // namespace tag
} // namespace monads
} // namespace zu
