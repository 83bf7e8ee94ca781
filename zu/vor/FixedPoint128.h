// Signed 128-bit fixed-point number of seconds: 64 integer bits and 64 fraction bits.
//
// The value is one two's-complement integer N of 128 bits standing for N / 2^64 seconds, held as four
// unsigned 32-bit words, most significant first: words 0-1 are the integer part (rounded toward minus
// infinity), words 2-3 the unsigned binary fraction. Every bit pattern is a number. Arithmetic is exact
// and wraps modulo 2^128; only the conversions from and to double lose precision. The code is the same on
// every build: 32/64-bit limbs, no 128-bit integer type, doubles only (never long double arithmetic).
#pragma once

#include <cstdint>

namespace nZUSS100 {

// Only the 64.64 signed form exists.
template <unsigned FractionBits = 64u, bool Signed = true>
class tFixedPoint128;

template <>
class tFixedPoint128<64u, true> {
public:
    // Sets no words: assign a value before reading one (value-initialisation, T{}, gives zero).
    tFixedPoint128() = default;
    constexpr tFixedPoint128(std::int32_t word0, std::uint32_t word1, std::uint32_t word2,
                             std::uint32_t word3) noexcept
        : words_{static_cast<std::uint32_t>(word0), word1, word2, word3} {}

    // Whole seconds. long is 32 bits on the target and 64 bits on x86-64; all of them are exact.
    constexpr tFixedPoint128(int seconds) noexcept : tFixedPoint128(static_cast<long long>(seconds)) {}
    constexpr tFixedPoint128(long seconds) noexcept : tFixedPoint128(static_cast<long long>(seconds)) {}
    constexpr tFixedPoint128(long long seconds) noexcept
        : words_{static_cast<std::uint32_t>(static_cast<unsigned long long>(seconds) >> 32),
                 static_cast<std::uint32_t>(static_cast<unsigned long long>(seconds)), 0u, 0u} {}
    constexpr tFixedPoint128(unsigned int seconds) noexcept : words_{0u, seconds, 0u, 0u} {}

    // Truncated toward zero to whole units of 2^-64 s. Infinities and NaNs give the extreme of their sign;
    // finite magnitudes of 2^63 s or more saturate the same way instead of wrapping.
    tFixedPoint128(double seconds) noexcept;
    // Rounded to double first: the conversion is the same on builds whose long double differs.
    tFixedPoint128(long double seconds) noexcept : tFixedPoint128(static_cast<double>(seconds)) {}

    void clear() noexcept { words_[0] = words_[1] = words_[2] = words_[3] = 0; }

    void getWords(std::uint32_t& word0, std::uint32_t& word1, std::uint32_t& word2,
                  std::uint32_t& word3) const noexcept {
        word0 = words_[0];
        word1 = words_[1];
        word2 = words_[2];
        word3 = words_[3];
    }

    bool isNegative() const noexcept { return (words_[0] & 0x80000000u) != 0; }
    bool isZero() const noexcept { return (words_[0] | words_[1] | words_[2] | words_[3]) == 0; }
    // The lowest bit of the integer part.
    bool isOdd() const noexcept { return (words_[1] & 1u) != 0; }
    // The integer part (rounded toward minus infinity) modulo 2^32.
    std::int32_t toInt32() const noexcept;

    // The value in double: the four words' terms summed least significant first, each partial sum rounded
    // to double (so not always the nearest double). Explicit, so that a comparison with a number is never
    // made in floating point, nor ambiguous.
    explicit operator long double() const noexcept { return toDouble(); }
    double toDouble() const noexcept;

    tFixedPoint128& operator+=(const tFixedPoint128& other) noexcept;
    tFixedPoint128& operator-=(const tFixedPoint128& other) noexcept;
    tFixedPoint128 operator+(const tFixedPoint128& other) const noexcept {
        tFixedPoint128 result(*this);
        result += other;
        return result;
    }
    tFixedPoint128 operator-(const tFixedPoint128& other) const noexcept {
        tFixedPoint128 result(*this);
        result -= other;
        return result;
    }
    // Two's-complement negation in place; the most negative value stays itself.
    void negate() noexcept;
    // Exact product rounded to the nearest unit of 2^-64 s, halves away from zero; high bits are lost.
    tFixedPoint128& operator*=(const tFixedPoint128& other) noexcept;
    // Quotient truncated toward zero; quotients of 2^63 s or more wrap. A zero divisor gives the extreme
    // of the dividend's sign (zero for a zero dividend).
    tFixedPoint128& operator/=(const tFixedPoint128& other) noexcept;
    tFixedPoint128& operator&=(const tFixedPoint128& other) noexcept {
        for (int i = 0; i < 4; ++i) {
            words_[i] &= other.words_[i];
        }
        return *this;
    }
    tFixedPoint128 operator&(const tFixedPoint128& other) const noexcept {
        tFixedPoint128 result(*this);
        result &= other;
        return result;
    }

    // count > 0 shifts right, filling with the sign bit when arithmetic is true and the value is
    // negative, else with zeros; count < 0 shifts left by -count, filling with zeros. Counts of 128 or
    // more fill the whole value.
    void shift(std::int32_t count, bool arithmetic) noexcept;
    // shift(-count, false).
    void shiftLeft(std::int32_t count) noexcept;

    // Signed 128-bit order. Friends, so that a whole number or a double on either side converts.
    friend bool operator<(const tFixedPoint128& a, const tFixedPoint128& b) noexcept {
        return compare(a, b) < 0;
    }
    friend bool operator>(const tFixedPoint128& a, const tFixedPoint128& b) noexcept {
        return compare(a, b) > 0;
    }
    friend bool operator<=(const tFixedPoint128& a, const tFixedPoint128& b) noexcept {
        return compare(a, b) <= 0;
    }
    friend bool operator>=(const tFixedPoint128& a, const tFixedPoint128& b) noexcept {
        return compare(a, b) >= 0;
    }
    friend bool operator==(const tFixedPoint128& a, const tFixedPoint128& b) noexcept {
        return compare(a, b) == 0;
    }
    friend bool operator!=(const tFixedPoint128& a, const tFixedPoint128& b) noexcept {
        return compare(a, b) != 0;
    }
    // The integer is taken as whole seconds.
    friend bool operator!=(const tFixedPoint128& a, std::int32_t seconds) noexcept {
        return compare(a, tFixedPoint128(seconds)) != 0;
    }
    friend bool operator!=(const tFixedPoint128& a, std::uint32_t seconds) noexcept {
        return compare(a, tFixedPoint128(seconds)) != 0;
    }
    // Whole seconds minus a value.
    friend tFixedPoint128 operator-(int seconds, const tFixedPoint128& value) noexcept {
        return tFixedPoint128(seconds) - value;
    }

private:
    // Negative, zero or positive as a is below, equal to or above b.
    static int compare(const tFixedPoint128& a, const tFixedPoint128& b) noexcept {
        // Word 0 carries the sign: flipping its top bit turns the signed order into the unsigned one.
        std::uint32_t a0 = a.words_[0] ^ 0x80000000u;
        std::uint32_t b0 = b.words_[0] ^ 0x80000000u;
        if (a0 != b0) {
            return a0 < b0 ? -1 : 1;
        }
        for (int i = 1; i < 4; ++i) {
            if (a.words_[i] != b.words_[i]) {
                return a.words_[i] < b.words_[i] ? -1 : 1;
            }
        }
        return 0;
    }

    std::uint32_t words_[4];
};

} // namespace nZUSS100
