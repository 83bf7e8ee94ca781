// Clamps a value into [minimum, maximum] and tells on which side it was clamped. The scalers
// coerce their results with it; the tag's quality word reports the side (high or low limited).
#pragma once

#include <cstdint>
#include <memory>

namespace zu {
namespace monads {
namespace tag {

class Coercer {
public:
    // What the last scaling did to the value; stored only where the caller gave a place for it.
    enum Result : std::uint32_t {
        k_InRange = 0,
        k_ClampedHigh = 1, // it was above the range and became the maximum
        k_ClampedLow = 2,  // it was below the range and became the minimum
    };

    Coercer(double minimum, double maximum) noexcept : m_minimum(minimum), m_maximum(maximum) {}
    virtual ~Coercer() = default;

    // A NaN passes unchanged with k_InRange. A minimum above the maximum is kept as given: every
    // value then comes out as the minimum.
    double coerce(double value, Result* result) const noexcept;

    double minimum() const noexcept { return m_minimum; }
    double maximum() const noexcept { return m_maximum; }

private:
    double m_minimum;
    double m_maximum;
};

// A coercer of the two limits in either order, the lower one as its minimum (the engineering
// range of a scaler).
std::unique_ptr<Coercer> MakeOrderedCoercer(double a, double b);

// Stores value where result points, if anywhere.
inline void SetResult(Coercer::Result* result, Coercer::Result value) noexcept {
    if (result != nullptr) {
        *result = value;
    }
}

} // namespace tag
} // namespace monads
} // namespace zu
