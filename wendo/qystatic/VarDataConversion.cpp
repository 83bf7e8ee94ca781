// Truth, number and 32-bit word of a variant value, its conversion in place and its text.
#include "wendo/qystatic/VarData.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/IntegerToHexString.h"
#include "zu/vor/osdep/AbsTimeToString.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

using zu::vor::NarrowString;
using zu::vor::WChar;
using zu::vor::WideString;

namespace {

constexpr std::uint32_t k_NumberBufferSize = 32;

// Numbers are written as on the controller, whose runtime formats in the C locale, whatever
// locale this process was given.
locale_t NumberLocale() {
    // Made once on first use and kept for the life of the process. newlocale may fail and give 0,
    // in which case FormatNumber leaves the thread's locale alone.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

NarrowString NumberText(double value) {
    char buffer[k_NumberBufferSize];
    // %G gives six significant digits, so even a long result such as -1.23457E-308 takes 13
    // characters and fits the buffer with its end mark.
    const std::int32_t length = FormatNumber(0, buffer, sizeof buffer, value);
    return NarrowString(buffer, static_cast<std::uint32_t>(length));
}

// ASCII text widened unit by unit.
WideString Widened(const NarrowString& ascii) {
    WideString wide(ascii.size(), WChar(0));
    for (std::uint32_t i = 0; i < ascii.size(); ++i) {
        // Through unsigned char, so that a byte from 0x80 up is not sign-extended: 0xE9 becomes
        // 0x00E9, not 0xFFE9.
        wide[i] = static_cast<unsigned char>(ascii[i]);
    }
    return wide;
}

} // namespace

std::int32_t FormatNumber(std::uint32_t /*format*/, char* buffer, std::uint32_t size, double value) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    const locale_t locale = NumberLocale();
    // uselocale changes the calling thread only. The locale it returns is put back before the
    // method leaves, so the caller's own formatting is not disturbed.
    const locale_t previous =
        locale != static_cast<locale_t>(0) ? uselocale(locale) : static_cast<locale_t>(0);
    int written = std::snprintf(buffer, size, "%G", value);
    if (written < 0) {
        written = std::snprintf(buffer, size, "%G", value);
    }
    if (previous != static_cast<locale_t>(0)) {
        uselocale(previous);
    }
    if (written < 0) {
        SetOverflow(buffer, size);
        return static_cast<std::int32_t>(std::strlen(buffer));
    }
    // Measured in the buffer, because snprintf returns the length the whole text would have had,
    // which is too long where the buffer cut it.
    std::size_t length = std::strlen(buffer);
    // A runtime that writes three exponent digits: drop the leading zero ("1E+005" to "1E+5",
    // "1E+015" to "1E+15").
    if (length >= 3 && std::strchr(buffer, 'E') != nullptr && buffer[length - 3] == '0') {
        if (buffer[length - 2] == '0') {
            buffer[length - 3] = buffer[length - 1];
            length -= 2;
        } else {
            buffer[length - 3] = buffer[length - 2];
            buffer[length - 2] = buffer[length - 1];
            length -= 1;
        }
        buffer[length] = '\0';
    }
    return static_cast<std::int32_t>(length);
}

void SetOverflow(char* buffer, std::uint32_t size) noexcept {
    if (buffer == nullptr || size == 0) {
        return;
    }
    // At most 15 stars and the end mark: a size of 32 gives 15 stars, 8 gives 7, and 1 leaves an
    // empty text.
    const std::uint32_t stars = (size < 16 ? size : 16) - 1;
    std::memset(buffer, '*', stars);
    buffer[stars] = '\0';
}

bool VarData::toBool() const {
    const std::uint32_t code = getTypeCode();
    if ((code & k_HasObject) != 0) {
        const IVarDataGuts* guts = getGuts();
        return guts != nullptr && guts->toBool();
    }
    switch (code) {
    case k_Bool:
        return getBoolValue();
    // Compared as a number and not by its bits: -0.0 has its sign bit set and still counts as
    // false.
    case k_Double:
        // A NaN is not equal to 0.0: true.
        return getDoubleValue() != 0.0;
    case k_Nanoseconds:
    case k_Int32:
    case k_UInt64:
        return m_bits != 0;
    default:
        return false;
    }
}

double VarData::toDouble() const {
    const std::uint32_t code = getTypeCode();
    if ((code & k_HasObject) != 0) {
        const IVarDataGuts* guts = getGuts();
        return guts != nullptr ? guts->toDouble() : 0.0;
    }
    switch (code) {
    case k_Bool:
        return getBoolValue() ? 1.0 : 0.0;
    case k_Double:
        return getDoubleValue();
    case k_Nanoseconds:
        return inline_NanosecsToDays(m_bits);
    case k_UInt64:
        // Above 2^53 a double cannot hold every integer, so 9007199254740993 comes back as
        // 9007199254740992.
        return static_cast<double>(m_bits);
    default:
        // 13 too: a signed 32-bit number has no number here, only a truth.
        return 0.0;
    }
}

std::uint32_t VarData::toUInt32() const {
    const double value = toDouble();
    constexpr double k_TwoTo31 = 2147483648.0;
    constexpr double k_TwoTo32 = 4294967296.0;
    // Must come first: a NaN fails every comparison below and would reach the last cast.
    if (std::isnan(value)) {
        return 0x80000000u;
    }
    if (value >= k_TwoTo32) {
        return 0xFFFFFFFFu;
    }
    if (value >= k_TwoTo31) {
        // The top bit is taken off and set again: 3000000000.7 less 2^31 is 852516352.7, cut to
        // 852516352, and with the bit back it is 3000000000.
        return static_cast<std::uint32_t>(std::trunc(value - k_TwoTo31)) | 0x80000000u;
    }
    if (value >= 0.0) {
        return static_cast<std::uint32_t>(std::trunc(value));
    }
    const double truncated = std::trunc(value);
    // Tested after the cut, so -2147483648.5 still counts as -2^31 and gives 0x80000000 by the
    // last return. There -1.5 is cut to -1, and 0 - 1 wraps to 0xFFFFFFFF.
    if (truncated < -k_TwoTo31) {
        return 0x80000000u;
    }
    // The two's complement of the magnitude, in unsigned arithmetic.
    return 0u - static_cast<std::uint32_t>(-truncated);
}

void VarData::changeType(std::uint32_t target) {
    const std::uint32_t code = getTypeCode();
    if (code == k_JNVariant || code == k_FlexData) {
        // Unwrapping may already give the wanted type. If not, the conversion goes on from
        // whatever value stands now.
        if (flatten() && getTypeCode() == target) {
            return;
        }
    }
    // Built apart and swapped in at the end, so an exception during the conversion leaves the
    // value as it was after the unwrapping.
    VarData made;
    switch (target) {
    case k_Bool:
        made.setBool(toBool());
        break;
    case k_Double:
        made.setDouble(toDouble());
        break;
    case k_AnsiString:
        made = VarData(narrowText());
        break;
    case k_UnicodeString:
        made = VarData(wideText());
        break;
    case k_Raw: {
        // The characters of a text (a wide one narrowed first); anything else has no bytes.
        const std::uint32_t code = getTypeCode();
        // The code is read again for this case because flatten may have changed the type since the
        // method began.
        const zu::vor::NarrowString text =
            code == k_AnsiString || code == k_UnicodeString ? narrowText() : zu::vor::NarrowString();
        made = VarData(static_cast<const void*>(text.c_str()), text.size());
        break;
    }
    case k_Dictionary:
        made = makeDictionary();
        break;
    case k_AbsTime:
    case k_RelTime:
        made = VarData(target, nZUSS100::tFixedPoint128<64u, true>(toDouble()));
        break;
    case k_FlexData:
        made.adopt(k_FlexData, NewVarDataFlexDataFromVarData(this));
        break;
    // Targets without a case, k_Int32 and k_UInt64 among them, get the type word alone and no
    // converted number. An object code such as k_Sequence ends up without a value object, a state
    // the other methods test for.
    default:
        // Nothing of the old value stays, not even its stored bytes.
        made.m_type = target;
        break;
    }
    swap(made);
}

void VarData::toUnicodeString(WideString& out) const {
    if (getTypeCode() == k_UnicodeString) {
        getUnicodeString(out);
        return;
    }
    // Converts a copy, since this value is const. Going through changeType also unwraps
    // k_JNVariant and k_FlexData, for which wideText alone gives an empty text.
    VarData copy(*this);
    copy.changeType(k_UnicodeString);
    copy.getUnicodeString(out);
}

WideString VarData::toUnicodeString() const {
    WideString out;
    toUnicodeString(out);
    return out;
}

// Raw and narrow texts are fetched from narrowText, which in turn sends dictionaries and absolute
// times here. The two sets of codes must stay apart, or the methods would call each other without
// end.
WideString VarData::wideText() const {
    switch (getTypeCode()) {
    case k_Bool:
        return WideString(getBoolValue() ? u"on" : u"off");
    case k_Double:
        if (getSubKind() == k_BitArraySubKind) {
            std::uint32_t bits = 0;
            getBitArray(bits);
            return zu::vor::IntegerToHexString<WideString>(bits);
        }
        return Widened(NumberText(getDoubleValue()));
    case k_UInt64:
        // Hexadecimal, unlike a plain k_Double, which is written in decimal.
        return zu::vor::IntegerToHexString<WideString>(m_bits);
    case k_AnsiString:
    case k_Raw:
        return WideString(narrowText());
    case k_UnicodeString: {
        WideString out;
        getUnicodeString(out);
        return out;
    }
    case k_Dictionary: {
        const IVarDataDictionary* dictionary = kind<IVarDataDictionary>();
        char16_t* text = dictionary != nullptr ? dictionary->newText() : nullptr;
        if (text == nullptr) {
            return WideString();
        }
        // The text is released with free on every way out, also when building the WideString
        // throws.
        struct Freed {
            char16_t* p;
            ~Freed() { std::free(p); }
        } freed{text};
        return WideString(text);
    }
    case k_AbsTime: {
        const IVarDataTime* time = kind<IVarDataTime>();
        if (time == nullptr) {
            return WideString(u"Unable to display time value");
        }
        // A time that cannot be formatted gives the same fixed text as a missing time object, so
        // the exception does not reach the caller.
        try {
            return zu::vor::osdep::AbsTimeToString(time->getAbsTime(), nullptr, nullptr, 3, 1, false, nullptr,
                                                   0);
        } catch (const zu::vor::exception::Exception&) {
            return WideString(u"Unable to display time value");
        }
    }
    case k_RelTime: {
        const IVarDataGuts* guts = getGuts();
        return Widened(NumberText(guts != nullptr ? guts->toDouble() : 0.0));
    }
    default:
        return WideString();
    }
}

NarrowString VarData::narrowText() const {
    switch (getTypeCode()) {
    case k_Bool:
        return NarrowString(getBoolValue() ? "on" : "off");
    case k_Double:
        if (getSubKind() == k_BitArraySubKind) {
            std::uint32_t bits = 0;
            getBitArray(bits);
            return zu::vor::IntegerToHexString<NarrowString>(bits);
        }
        return NumberText(getDoubleValue());
    case k_UInt64:
        return zu::vor::IntegerToHexString<NarrowString>(m_bits);
    case k_AnsiString: {
        NarrowString out;
        getAnsiString(out);
        return out;
    }
    case k_Raw: {
        const void* data = nullptr;
        std::uint32_t length = 0;
        if (!getRaw(data, length) || data == nullptr) {
            return NarrowString();
        }
        // The length goes along because raw bytes need not end in a zero.
        return NarrowString(static_cast<const char*>(data), length);
    }
    case k_UnicodeString: {
        NarrowString out;
        getAnsiString(out);
        return out;
    }
    case k_Dictionary:
    case k_AbsTime:
        return NarrowString(wideText());
    case k_RelTime: {
        const IVarDataGuts* guts = getGuts();
        return NumberText(guts != nullptr ? guts->toDouble() : 0.0);
    }
    default:
        return NarrowString();
    }
}
