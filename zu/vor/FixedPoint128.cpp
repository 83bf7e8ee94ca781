#include "zu/vor/FixedPoint128.h"

#include <cstring>

namespace nZUSS100 {

namespace {

using Fixed = tFixedPoint128<64u, true>;

// The 128 bits as two unsigned 64-bit limbs; all arithmetic is unsigned, so wrapping is defined.
struct U128 {
    std::uint64_t hi;
    std::uint64_t lo;
};

U128 Load(const Fixed& v) {
    std::uint32_t w0, w1, w2, w3;
    v.getWords(w0, w1, w2, w3);
    return U128{(std::uint64_t(w0) << 32) | w1, (std::uint64_t(w2) << 32) | w3};
}

// The word read as two's complement, without relying on an out-of-range conversion.
std::int32_t AsSigned(std::uint32_t w) {
    return w <= 0x7FFFFFFFu ? static_cast<std::int32_t>(w) : -static_cast<std::int32_t>(~w) - 1;
}

Fixed Store(U128 v) {
    return Fixed(AsSigned(static_cast<std::uint32_t>(v.hi >> 32)), static_cast<std::uint32_t>(v.hi),
                 static_cast<std::uint32_t>(v.lo >> 32), static_cast<std::uint32_t>(v.lo));
}

U128 Add(U128 a, U128 b) {
    std::uint64_t lo = a.lo + b.lo;
    return U128{a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
}

U128 Sub(U128 a, U128 b) {
    return U128{a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo};
}

U128 Neg(U128 a) {
    return Add(U128{~a.hi, ~a.lo}, U128{0, 1});
}

bool IsNeg(U128 a) {
    return (a.hi >> 63) != 0;
}

bool IsZero(U128 a) {
    return (a.hi | a.lo) == 0;
}

bool LessUnsigned(U128 a, U128 b) {
    return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
}

// Logical shifts by 0 to 127 bits.
U128 ShiftRight(U128 a, unsigned n) {
    if (n == 0) {
        return a;
    }
    if (n >= 64) {
        return U128{0, a.hi >> (n - 64)};
    }
    return U128{a.hi >> n, (a.lo >> n) | (a.hi << (64 - n))};
}

U128 ShiftLeft(U128 a, unsigned n) {
    if (n == 0) {
        return a;
    }
    if (n >= 64) {
        return U128{a.lo << (n - 64), 0};
    }
    return U128{(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
}

const U128 k_Max{0x7FFFFFFFFFFFFFFFu, 0xFFFFFFFFFFFFFFFFu};
const U128 k_Min{0x8000000000000000u, 0};

} // namespace

tFixedPoint128<64u, true>::tFixedPoint128(double seconds) noexcept {
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof seconds, "double is 64-bit IEEE");
    std::memcpy(&bits, &seconds, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const unsigned exponent = static_cast<unsigned>(bits >> 52) & 0x7FFu;
    // 2^63 s has the biased exponent 1023 + 63; from there on the magnitude does not fit. Infinities and
    // NaNs (exponent 0x7FF) follow their sign bit as well.
    if (exponent >= 1086) {
        *this = Store(negative ? k_Min : k_Max);
        return;
    }
    // The magnitude is M x 2^(exponent - 1075) s, that is M x 2^(exponent - 1011) units of 2^-64 s.
    // Subnormals and zeros (exponent 0) are far below one unit and vanish in the shift.
    const U128 mantissa{0, (std::uint64_t(1) << 52) | (bits & 0xFFFFFFFFFFFFFu)};
    const int count = 1011 - static_cast<int>(exponent);
    U128 magnitude;
    if (count >= 128) {
        magnitude = U128{0, 0};
    } else if (count >= 0) {
        magnitude = ShiftRight(mantissa, static_cast<unsigned>(count));
    } else {
        magnitude = ShiftLeft(mantissa, static_cast<unsigned>(-count)); // at most 74 bits: no loss
    }
    *this = Store(negative ? Neg(magnitude) : magnitude);
}

std::int32_t tFixedPoint128<64u, true>::toInt32() const noexcept {
    return AsSigned(words_[1]);
}

double tFixedPoint128<64u, true>::toDouble() const noexcept {
    // Each word times its power of two is exact; the sums round, least significant first.
    constexpr double scale0 = 1.0 / 18446744073709551616.0; // 2^0 / 2^64
    constexpr double scale32 = 1.0 / 4294967296.0;          // 2^32 / 2^64
    constexpr double scale64 = 1.0;                         // 2^64 / 2^64
    constexpr double scale96 = 4294967296.0;                // 2^96 / 2^64
    const bool negative = isNegative();
    // The most negative value negates to itself and is then read as the unsigned magnitude 2^127.
    U128 m = Load(*this);
    if (negative) {
        m = Neg(m);
    }
    const double w0 = static_cast<double>(static_cast<std::uint32_t>(m.hi >> 32));
    const double w1 = static_cast<double>(static_cast<std::uint32_t>(m.hi));
    const double w2 = static_cast<double>(static_cast<std::uint32_t>(m.lo >> 32));
    const double w3 = static_cast<double>(static_cast<std::uint32_t>(m.lo));
    double sum = w3 * scale0;
    sum = sum + w2 * scale32;
    sum = sum + w1 * scale64;
    sum = sum + w0 * scale96;
    return negative ? -sum : sum;
}

tFixedPoint128<64u, true>& tFixedPoint128<64u, true>::operator+=(const tFixedPoint128& other) noexcept {
    *this = Store(Add(Load(*this), Load(other)));
    return *this;
}

tFixedPoint128<64u, true>& tFixedPoint128<64u, true>::operator-=(const tFixedPoint128& other) noexcept {
    *this = Store(Sub(Load(*this), Load(other)));
    return *this;
}

void tFixedPoint128<64u, true>::negate() noexcept {
    *this = Store(Neg(Load(*this)));
}

tFixedPoint128<64u, true>& tFixedPoint128<64u, true>::operator*=(const tFixedPoint128& other) noexcept {
    U128 a = Load(*this);
    U128 b = Load(other);
    bool flip = false;
    if (IsNeg(b)) {
        b = Neg(b);
        flip = true;
    }
    if (IsNeg(a)) {
        a = Neg(a);
        flip = !flip;
    }
    // 32-bit digits, least significant first; the exact 256-bit product by schoolbook multiplication.
    const std::uint32_t da[4] = {static_cast<std::uint32_t>(a.lo), static_cast<std::uint32_t>(a.lo >> 32),
                                 static_cast<std::uint32_t>(a.hi), static_cast<std::uint32_t>(a.hi >> 32)};
    const std::uint32_t db[4] = {static_cast<std::uint32_t>(b.lo), static_cast<std::uint32_t>(b.lo >> 32),
                                 static_cast<std::uint32_t>(b.hi), static_cast<std::uint32_t>(b.hi >> 32)};
    std::uint32_t p[8] = {};
    for (int i = 0; i < 4; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < 4; ++j) {
            // At most (2^32-1)^2 + 2 (2^32-1) = 2^64 - 1: no overflow.
            const std::uint64_t t = std::uint64_t(db[i]) * da[j] + p[i + j] + carry;
            p[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        p[i + 4] = static_cast<std::uint32_t>(carry);
    }
    // Bits 64..191 are the 64.64 result; bit 63 rounds the magnitude, halves away from zero.
    U128 r{(std::uint64_t(p[5]) << 32) | p[4], (std::uint64_t(p[3]) << 32) | p[2]};
    if ((p[1] & 0x80000000u) != 0) {
        r = Add(r, U128{0, 1});
    }
    *this = Store(flip ? Neg(r) : r);
    return *this;
}

tFixedPoint128<64u, true>& tFixedPoint128<64u, true>::operator/=(const tFixedPoint128& other) noexcept {
    U128 a = Load(*this);
    U128 b = Load(other);
    if (IsZero(a)) {
        return *this;
    }
    const bool flip = IsNeg(a) != IsNeg(b);
    if (IsNeg(a)) {
        a = Neg(a);
    }
    if (IsNeg(b)) {
        b = Neg(b);
    }
    if (IsZero(b)) {
        *this = Store(IsNeg(Load(*this)) ? k_Min : k_Max);
        return *this;
    }
    // Restoring binary long division of the 192-bit dividend A x 2^64 by B, from A's top bit down. The
    // remainder stays below B <= 2^127, so shifted it still fits in 128 bits. Quotient bits above 127 are
    // lost, which gives the quotient modulo 2^128.
    int top = 127;
    while (((top >= 64 ? a.hi >> (top - 64) : a.lo >> top) & 1u) == 0) {
        --top;
    }
    U128 remainder{0, 0};
    U128 quotient{0, 0};
    for (int bit = top + 64; bit >= 0; --bit) {
        std::uint64_t next = 0;
        if (bit >= 64) {
            const int k = bit - 64;
            next = (k >= 64 ? a.hi >> (k - 64) : a.lo >> k) & 1u;
        }
        remainder = ShiftLeft(remainder, 1);
        remainder.lo |= next;
        quotient = ShiftLeft(quotient, 1);
        if (!LessUnsigned(remainder, b)) {
            remainder = Sub(remainder, b);
            quotient.lo |= 1u;
        }
    }
    *this = Store(flip ? Neg(quotient) : quotient);
    return *this;
}

void tFixedPoint128<64u, true>::shift(std::int32_t count, bool arithmetic) noexcept {
    if (count == 0) {
        return;
    }
    U128 v = Load(*this);
    if (count < 0) {
        *this = count <= -128 ? Store(U128{0, 0}) : Store(ShiftLeft(v, static_cast<unsigned>(-count)));
        return;
    }
    const bool fillOnes = arithmetic && IsNeg(v);
    if (count >= 128) {
        *this = Store(fillOnes ? U128{~std::uint64_t(0), ~std::uint64_t(0)} : U128{0, 0});
        return;
    }
    const unsigned n = static_cast<unsigned>(count);
    v = ShiftRight(v, n);
    if (fillOnes) {
        // Ones into the n vacated top bits.
        const U128 ones{~std::uint64_t(0), ~std::uint64_t(0)};
        const U128 mask = ShiftLeft(ones, 128 - n);
        v = U128{v.hi | mask.hi, v.lo | mask.lo};
    }
    *this = Store(v);
}

void tFixedPoint128<64u, true>::shiftLeft(std::int32_t count) noexcept {
    // -count would overflow for the least count; that count is a right shift far beyond 127 bits anyway.
    if (count == INT32_MIN) {
        clear();
        return;
    }
    shift(-count, false);
}

} // namespace nZUSS100
