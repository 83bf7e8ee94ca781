// Conversions between the ten scalar number types of the fd encoding: readAs reads one number of
// a type code and converts it to T; convertArray converts a run of numbers element by element.
//
// One number converts as a cast does, with the steps a cast leaves undefined defined here: a
// float or double going to a signed 8-, 16- or 32-bit or an unsigned 8- or 16-bit target is first
// truncated to a signed 32-bit number whose low bits are the result (300.7 gives 44 as unsigned
// 8-bit, -1.5 gives 255), and one going to an unsigned 32-bit or a 64-bit target is truncated to
// that type; in both cases a value outside the intermediate's range saturates and NaN gives 0.
//
// Failures: InvalidArgument (file "zu/vor/FlexData") line 658 for a code readAs does not know,
// 1749 for one convertArray does not know; SyntaxError (file "zu/vor/fd") line 291 when readAs
// has too few bytes before end.
#pragma once

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Serialize.h"
#include "zu/vor/fd.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace zu {
namespace vor {

namespace flexconversion {

constexpr const char* k_File = "zu/vor/FlexData";
constexpr std::uint32_t k_UnknownReadCodeLine = 658;
constexpr std::uint32_t k_UnknownArrayCodeLine = 1749;

// x truncated toward zero to I; beyond I's range it saturates, NaN gives 0.
template <typename I, typename F>
I SaturatingTruncate(F x) noexcept {
    if (std::isnan(x)) {
        return 0;
    }
    // Powers of two are exact in both float and double.
    const F limit = std::ldexp(F(1), std::numeric_limits<I>::digits);
    if (x >= limit) {
        return std::numeric_limits<I>::max();
    }
    if (std::is_signed<I>::value ? x < -limit : x <= F(-1)) {
        return std::numeric_limits<I>::min();
    }
    return static_cast<I>(x);
}

// One number of type S as a T.
template <typename T, typename S>
T ConvertNumber(S value) noexcept {
    if constexpr (std::is_floating_point<S>::value && std::is_integral<T>::value) {
        if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed<T>::value)) {
            return static_cast<T>(SaturatingTruncate<std::int32_t>(value));
        } else {
            return SaturatingTruncate<T>(value);
        }
    } else {
        return static_cast<T>(value);
    }
}

// Calls f with a value-initialised number of the type of a source code; false for other codes.
template <typename F>
bool WithSourceType(std::int16_t code, F&& f) {
    switch (code) {
    case fd::k_Int8:
        f(std::int8_t());
        return true;
    case fd::k_UInt8:
        f(std::uint8_t());
        return true;
    case fd::k_Int16:
        f(std::int16_t());
        return true;
    case fd::k_UInt16:
        f(std::uint16_t());
        return true;
    case fd::k_Int32:
        f(std::int32_t());
        return true;
    case fd::k_UInt32:
        f(std::uint32_t());
        return true;
    case fd::k_Float:
        f(float());
        return true;
    case fd::k_Int64:
        f(std::int64_t());
        return true;
    case fd::k_UInt64:
        f(std::uint64_t());
        return true;
    case fd::k_Double:
        f(double());
        return true;
    default:
        return false;
    }
}

} // namespace flexconversion

// The number of type code at p, converted to T.
template <typename T>
T readAs(std::int16_t code, const std::uint8_t* p, const std::uint8_t* end) {
    T result = T();
    const bool known = flexconversion::WithSourceType(code, [&](auto number) {
        fd::readElement(number, p, end);
        result = flexconversion::ConvertNumber<T>(number);
    });
    if (!known) {
        throw exception::InvalidArgument(flexconversion::k_File, flexconversion::k_UnknownReadCodeLine);
    }
    return result;
}

// Converts n elements of S at source into T at destination. With equal flags both runs are in the
// machine's own byte order. With the flags 0 and 1, in either order, each source element is taken
// as little-endian and the result is stored in the machine's own order; other unequal flags
// convert nothing. The runs need no alignment: elements go through temporaries by byte copies.
template <typename S, typename T>
void convertElements(std::uint32_t n, int sourceFlag, const std::uint8_t* source, int destinationFlag,
                     std::uint8_t* destination) {
    const bool equal = sourceFlag == destinationFlag;
    const bool littleEndianSource =
        (sourceFlag == 0 && destinationFlag == 1) || (sourceFlag == 1 && destinationFlag == 0);
    if (!equal && !littleEndianSource) {
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        S element = S();
        if (equal) {
            std::memcpy(&element, source, sizeof element);
        } else {
            ReadLittleEndian(sizeof element, element, source);
        }
        const T converted = flexconversion::ConvertNumber<T>(element);
        std::memcpy(destination, &converted, sizeof converted);
        source += sizeof(S);
        destination += sizeof(T);
    }
}

// Chooses the element converter for the source type of code (0x102 is signed 8-bit here too).
// The runs must hold n elements each; they are not checked.
template <typename T>
void convertArray(std::int16_t code, std::uint32_t n, int sourceFlag, const std::uint8_t* source,
                  int destinationFlag, std::uint8_t* destination) {
    const std::int16_t sourceCode = code == fd::k_Int8Alias ? fd::k_Int8 : code;
    const bool known = flexconversion::WithSourceType(sourceCode, [&](auto number) {
        convertElements<decltype(number), T>(n, sourceFlag, source, destinationFlag, destination);
    });
    if (!known) {
        throw exception::InvalidArgument(flexconversion::k_File, flexconversion::k_UnknownArrayCodeLine);
    }
}

} // namespace vor
} // namespace zu
