#include "zu/vor/IntegerToHexString.h"

#include "zu/vor/osdep/IntegerToString.h"

namespace zu {
namespace vor {

namespace {

// "0x", the zeros that pad the digits to the width, the digits.
template <std::uint32_t Width, typename Value>
WideString PaddedHex(Value value) {
    const WideString digits = osdep::IntegerToString(value, 16);
    WideString result("0x");
    result.append(Width - digits.size(), WChar(u'0'));
    result.append(digits);
    return result;
}

template <typename String>
struct FromWide;
template <>
struct FromWide<WideString> {
    static WideString convert(const WideString& text) { return text; }
};
template <>
struct FromWide<NarrowString> {
    // Through the default locale, like every wide-to-narrow conversion of the string class.
    static NarrowString convert(const WideString& text) { return NarrowString(text); }
};

} // namespace

template <typename String>
String IntegerToHexString(std::uint32_t value) {
    return FromWide<String>::convert(PaddedHex<8>(value));
}
template <typename String>
String IntegerToHexString(std::uint64_t value) {
    return FromWide<String>::convert(PaddedHex<16>(value));
}

template NarrowString IntegerToHexString<NarrowString>(std::uint32_t);
template NarrowString IntegerToHexString<NarrowString>(std::uint64_t);
template WideString IntegerToHexString<WideString>(std::uint32_t);
template WideString IntegerToHexString<WideString>(std::uint64_t);

} // namespace vor
} // namespace zu
