#include "zu/vor/TimeUnits.h"

namespace nZUSS100 {

namespace {

using Fixed = tFixedPoint128<64u, true>;

void Report(std::int32_t& status, std::int32_t code) {
    if (status >= 0) {
        status = code;
    }
}

// How a unit code turns seconds into the unit: multiply by factor, divide by divisor, or neither.
struct Unit {
    std::uint32_t code;
    long long factor;
    int divisor;
};

const Unit k_Units[] = {
    {0x36CAD7B7u, 1000000000000000000LL, 0}, // 10^-18 s
    {0x36CAD7BAu, 1000000000000000LL, 0},    // 10^-15 s
    {0x36CAD7BDu, 1000000000000LL, 0},       // 10^-12 s
    {0x36CAD7C0u, 1000000000LL, 0},          // 10^-9 s
    {0x36CAD7C2u, 10000000LL, 0},            // 100 ns
    {0x36CAD7C3u, 1000000LL, 0},             // 10^-6 s
    {0x36CAD7C6u, 1000LL, 0},                // 10^-3 s
    {0x36CAD7C9u, 0, 0},                     // 1 s
    {0x36CAD7CBu, 0, 60},                    // minute
    {0x36CAD7CDu, 0, 3600},                  // hour
    {0x36CAD7CFu, 0, 86400},                 // day
};

// The integer part, words 0 and 1, as a signed 64-bit number.
std::int64_t IntegerPart(const Fixed& v) {
    std::uint32_t w0, w1, w2, w3;
    v.getWords(w0, w1, w2, w3);
    const std::uint64_t bits = (std::uint64_t(w0) << 32) | w1;
    return bits <= 0x7FFFFFFFFFFFFFFFu ? static_cast<std::int64_t>(bits)
                                       : -static_cast<std::int64_t>(~bits) - 1;
}

std::int64_t CountUnits(Fixed& v, std::uint32_t unitCode, std::int32_t mode, std::int32_t& status) {
    const Unit* unit = nullptr;
    for (const Unit& u : k_Units) {
        if (u.code == unitCode) {
            unit = &u;
        }
    }
    if (unit == nullptr) {
        Report(status, k_StatusInvalidArgument);
    } else if (unit->factor != 0) {
        // The only overflow this step sees is one that turns the sign.
        const bool wasNegative = v.isNegative();
        v *= Fixed(unit->factor);
        if (v.isNegative() != wasNegative) {
            Report(status, k_StatusOverflow);
        }
    } else if (unit->divisor != 0) {
        v /= Fixed(unit->divisor);
    }
    static const Fixed greatest(0x7FFFFFFF, 0xFFFFFFFFu, 0u, 0u);
    static const Fixed least(INT32_MIN, 0u, 0u, 0u);
    RoundToInteger(mode, greatest, least, v, status);
    return IntegerPart(v);
}

} // namespace

void RoundToInteger(std::int32_t mode, const tFixedPoint128<>& greatest, const tFixedPoint128<>& least,
                    tFixedPoint128<>& value, std::int32_t& status) noexcept {
    const bool negative = value.isNegative();
    // Truncate toward zero; f becomes the dropped fraction of the magnitude.
    Fixed f = value & Fixed(0, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu);
    if (!negative) {
        value -= f;
    } else if (!f.isZero()) {
        f = 1 - f;
        value += f;
    }
    const Fixed awayFromZero(negative ? -1 : 1);
    switch (mode) {
    case 1: {
        const Fixed half(0, 0u, 0x80000000u, 0u);
        if (f > half || (f == half && value.isOdd())) {
            value += awayFromZero;
        }
        break;
    }
    case 2:
        break;
    case 3:
        if (!negative && !f.isZero()) {
            value += 1;
        }
        break;
    case 4:
        if (negative && !f.isZero()) {
            value -= 1;
        }
        break;
    default:
        Report(status, k_StatusInvalidArgument);
        break;
    }
    // A change of sign is how a rounding that ran past the end shows; it also flags -0.25 rounded up to 0.
    if (mode != 2 && value.isNegative() != negative) {
        Report(status, k_StatusOverflow);
        return;
    }
    if (value > greatest || value < least) {
        Report(status, k_StatusOverflow);
    }
}

std::int64_t TimeToUnitCount(const tFixedPoint128<>& value, std::uint32_t unit, std::int32_t mode) noexcept {
    Fixed copy(value);
    std::int32_t status = 0; // kept here: callers cannot see it
    return CountUnits(copy, unit, mode, status);
}

std::int64_t TimeToEpochCount(const zu::vor::AbsTime& time, std::uint32_t epoch, std::uint32_t unit,
                              std::int32_t mode, std::int32_t* status) noexcept {
    std::int32_t unwanted = 0;
    std::int32_t& st = status != nullptr ? *status : unwanted;
    Fixed copy(time);
    long long offset = 0; // seconds from the epoch to 1904-01-01
    switch (epoch) {
    case 1:
        offset = 60052752000LL;
        break;
    case 1601:
        offset = 9561628800LL;
        break;
    case 1970:
        offset = -2082844800LL;
        break;
    default:
        Report(st, k_StatusInvalidArgument);
        break;
    }
    if (offset != 0) {
        const bool wasNegative = copy.isNegative();
        copy += Fixed(offset);
        if ((offset < 0) == wasNegative && copy.isNegative() != wasNegative) {
            Report(st, k_StatusOverflow);
        }
    }
    return CountUnits(copy, unit, mode, st);
}

} // namespace nZUSS100
