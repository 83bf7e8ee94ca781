// The integer text readers over any text, narrow and wide, every width, base (valid or not) and
// strictness. The first byte picks width, strictness and how the text is read, the second the
// base. The narrow and the wide reader agree on the same text; an accepted value, written back
// by the integer writer in the same base, reads back the same under the strict reader.
// fuzz max_len: 96
#include "FuzzCheck.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/osdep/IntegerToString.h"
#include "zu/vor/osdep/StringToInteger.h"

#include <cstdint>
#include <type_traits>
#include <vector>

using fuzzcheck::Require;
using zu::vor::WChar;
namespace vor = zu::vor;
namespace os = zu::vor::osdep;
namespace ex = zu::vor::exception;

namespace {

// The writer's overloads take the unsigned widths of 8 bits and more.
template <typename U>
vor::WideString Write(U value, std::uint32_t base) {
    if constexpr (sizeof(U) == 1)
        return os::ConvertIntegerToString(static_cast<std::uint8_t>(value), base);
    else if constexpr (sizeof(U) == 2)
        return os::ConvertIntegerToString(static_cast<std::uint16_t>(value), base);
    else if constexpr (sizeof(U) == 4)
        return os::ConvertIntegerToString(static_cast<std::uint32_t>(value), base);
    else
        return os::ConvertIntegerToString(static_cast<std::uint64_t>(value), base);
}

// Base 10 checks a signed type's range, so a negative value is written with its sign; every other
// base carries the bit pattern of the width.
template <typename T>
vor::WideString TextOf(T value, std::uint32_t base) {
    using U = std::make_unsigned_t<T>;
    if (std::is_signed<T>::value && base == 10 && value < 0) {
        vor::WideString text(u"-");
        text.append(Write(static_cast<U>(U(0) - static_cast<U>(value)), base));
        return text;
    }
    return Write(static_cast<U>(value), base);
}

template <typename T, typename Unit>
bool Read(const Unit* text, std::uint32_t length, std::uint32_t base, bool strict, T& value) {
    try {
        value = os::StringToInteger<T>(text, length, base, strict);
        return true;
    } catch (const ex::UnableToConvert&) {
        return false;
    }
}

template <typename T>
void Check(const std::uint8_t* text, std::uint32_t length, std::uint32_t base, bool strict, bool pairs) {
    std::vector<WChar> wide;
    if (pairs) {
        for (std::uint32_t i = 0; i + 1 < length; i += 2)
            wide.push_back(static_cast<WChar>(text[i] | (text[i + 1] << 8)));
    } else {
        for (std::uint32_t i = 0; i < length; ++i)
            wide.push_back(text[i]);
        // Bytes widen as unsigned values, so both readers see the same characters.
        T narrowValue = 0;
        T wideValue = 0;
        const bool narrowRead = Read(reinterpret_cast<const char*>(text), length, base, strict, narrowValue);
        const bool wideRead = Read(wide.data(), length, base, strict, wideValue);
        Require(narrowRead == wideRead && narrowValue == wideValue, "the narrow and the wide reader agree");
    }
    T value = 0;
    if (!Read(wide.data(), static_cast<std::uint32_t>(wide.size()), base, strict, value))
        return;
    const vor::WideString written = TextOf(value, base);
    T back = 0;
    Require(Read(written.c_str(), written.size(), base, true, back), "the written value is read");
    Require(back == value, "the written value reads back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t mode = data[0];
    const std::uint32_t base = data[1] % 40u; // 0 to 39: the valid bases and some beyond them
    const bool strict = (mode & 0x08) != 0;
    const bool pairs = (mode & 0x10) != 0;
    const std::uint8_t* text = data + 2;
    const auto length = static_cast<std::uint32_t>(size - 2);
    switch (mode & 0x07) {
    case 0:
        Check<std::int8_t>(text, length, base, strict, pairs);
        break;
    case 1:
        Check<std::uint8_t>(text, length, base, strict, pairs);
        break;
    case 2:
        Check<std::int16_t>(text, length, base, strict, pairs);
        break;
    case 3:
        Check<std::uint16_t>(text, length, base, strict, pairs);
        break;
    case 4:
        Check<std::int32_t>(text, length, base, strict, pairs);
        break;
    case 5:
        Check<std::uint32_t>(text, length, base, strict, pairs);
        break;
    case 6:
        Check<std::int64_t>(text, length, base, strict, pairs);
        break;
    default:
        Check<std::uint64_t>(text, length, base, strict, pairs);
        break;
    }
    return 0;
}
