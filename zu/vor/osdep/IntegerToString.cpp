#include "zu/vor/osdep/IntegerToString.h"

#include "zu/vor/ExceptionBase.h"

#include <type_traits>

namespace zu {
namespace vor {
namespace osdep {

namespace {

const char* const k_SourceFile = "zu/vor/osdep/IntegerToString";
constexpr std::uint32_t k_LineBadDigit = 33;
constexpr std::uint32_t k_LineBaseZero = 53;
constexpr std::uint32_t k_LineNoSlotLeft = 64;

[[noreturn]] void Fail(std::uint32_t line) {
    throw exception::UnableToConvert(k_SourceFile, line);
}

// One slot per bit of the width plus the terminator: exactly the digits of the largest value
// in base 2. Value is the magnitude type: U for the unsigned forms, std::int64_t for the signed.
template <std::uint32_t Bits, typename Value>
WideString Convert(Value value, std::uint32_t base) {
    constexpr std::uint32_t k_Slots = Bits + 1;
    WChar scratch[k_Slots] = {};
    if (base == 0) {
        Fail(k_LineBaseZero);
    }
    const Value divisor = static_cast<Value>(base);
    std::uint32_t slot = k_Slots - 1; // stays 0: the terminator
    do {
        const Value quotient = value / divisor;
        const Value remainder = value - quotient * divisor;
        if (slot == 0) {
            Fail(k_LineNoSlotLeft);
        }
        --slot;
        // A negative value leaves a negative remainder, which is no digit of any base.
        if constexpr (std::is_signed<Value>::value) {
            if (remainder < 0) {
                Fail(k_LineBadDigit);
            }
        }
        scratch[slot] = ConvertDigitToCharacter(static_cast<std::uint32_t>(remainder), base);
        value = quotient;
    } while (value != 0);
    return WideString(scratch + slot, k_Slots - 1 - slot);
}

} // namespace

WChar ConvertDigitToCharacter(std::uint32_t digit, std::uint32_t base) {
    static const WChar characterTable[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (base < 2 || base > 36 || digit >= base) {
        Fail(k_LineBadDigit);
    }
    return characterTable[digit];
}

// The narrow widths compute in 64 bits; the digit count is still bounded by their own width.
WideString ConvertIntegerToString(std::uint8_t value, std::uint32_t base) {
    return Convert<8, std::uint64_t>(value, base);
}
WideString ConvertIntegerToString(std::uint16_t value, std::uint32_t base) {
    return Convert<16, std::uint64_t>(value, base);
}
WideString ConvertIntegerToString(std::uint32_t value, std::uint32_t base) {
    return Convert<32, std::uint64_t>(value, base);
}
WideString ConvertIntegerToString(std::uint64_t value, std::uint32_t base) {
    return Convert<64, std::uint64_t>(value, base);
}
WideString ConvertIntegerToString(std::int64_t value, std::uint32_t base) {
    return Convert<64, std::int64_t>(value, base);
}

WideString IntegerToString(std::uint32_t value, std::uint32_t base) {
    return ConvertIntegerToString(value, base);
}
WideString IntegerToString(std::uint64_t value, std::uint32_t base) {
    return ConvertIntegerToString(value, base);
}

} // namespace osdep
} // namespace vor
} // namespace zu
