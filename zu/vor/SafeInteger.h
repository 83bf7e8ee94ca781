// Checked unsigned 32-bit arithmetic for sizes and counts.
#pragma once

#include "zu/vor/ExceptionBase.h"

#include <cstdint>

namespace zu {
namespace vor {

class SafeInteger {
public:
    static constexpr const char* k_SourceFile = "zu/vor/SafeInteger";
    // The line a failed check reports tells which check it was.
    static constexpr std::uint32_t k_SumLine = 125;
    static constexpr std::uint32_t k_ProductLine = 163;
    static constexpr std::uint32_t k_ReadLine = 194;

    constexpr SafeInteger(std::uint32_t value = 0) noexcept : value_(value), overflowed_(false) {}

    // The number; OutOfRange when an unchecked product did not fit.
    std::uint32_t value() const {
        if (overflowed_) {
            throw exception::OutOfRange(k_SourceFile, k_ReadLine);
        }
        return value_;
    }
    bool overflowed() const noexcept { return overflowed_; }

    // Leaves *this unchanged when the sum does not fit.
    SafeInteger& operator+=(SafeInteger other) {
        *this = *this + other;
        return *this;
    }

    // Operations read the raw values: a marked operand does not pass its mark on.
    friend SafeInteger operator+(SafeInteger a, SafeInteger b) {
        std::uint32_t sum = a.value_ + b.value_;
        if (sum < a.value_) {
            throw exception::OutOfRange(k_SourceFile, k_SumLine);
        }
        return SafeInteger(sum);
    }

    friend SafeInteger operator*(SafeInteger a, SafeInteger b) {
        std::uint64_t product = std::uint64_t(a.value_) * b.value_;
        if (product > 0xFFFFFFFFu) {
            throw exception::OutOfRange(k_SourceFile, k_ProductLine);
        }
        return SafeInteger(static_cast<std::uint32_t>(product));
    }

    // Unchecked product: an overflow keeps the checked operand's value and marks the
    // result, which throws only when its value is read.
    friend SafeInteger operator*(SafeInteger a, std::uint32_t b) noexcept {
        std::uint64_t product = std::uint64_t(a.value_) * b;
        SafeInteger result(a.value_);
        if (product > 0xFFFFFFFFu) {
            result.overflowed_ = true;
        } else {
            result.value_ = static_cast<std::uint32_t>(product);
        }
        return result;
    }

private:
    std::uint32_t value_;
    bool overflowed_;
};

} // namespace vor
} // namespace zu
