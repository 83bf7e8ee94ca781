// The string class of the whole system, in two instances: NarrowString (bytes) and WideString
// (UTF-16 units). A string always owns a block from the module allocator, terminated by a zero
// unit, and is built at exactly the needed size; appending grows it by doubling. Lengths,
// positions and counts are unsigned 32-bit; size computations are checked against overflow.
#pragma once

#include "zu/vor/DLLAlloced.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/NumericCast.h"
#include "zu/vor/SafeInteger.h"
#include "zu/vor/WChar.h"
#include "zu/vor/osdep/AnsiToWide.h"
#include "zu/vor/osdep/WideToAnsi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace zu {
namespace vor {

namespace stringbase {

// The conversion partner of each unit type.
template <typename Unit>
struct Partner;
template <>
struct Partner<char> {
    using type = WChar;
};
template <>
struct Partner<WChar> {
    using type = char;
};

// The unit as an unsigned number: a byte 0x80..0xFF is 0x80..0xFF whatever the signedness of char.
template <typename Unit>
constexpr std::uint32_t UnitValue(Unit unit) noexcept {
    return static_cast<std::conditional_t<sizeof(Unit) == 1, unsigned char, std::uint16_t>>(unit);
}

// Only 'a'..'z' fold, to 'A'..'Z'; every other value stays, so the order is the same everywhere.
constexpr std::uint32_t FoldAscii(std::uint32_t value) noexcept {
    return value >= 'a' && value <= 'z' ? value - ('a' - 'A') : value;
}

// The order of two ranges: the difference of the first differing (folded) values, else the
// difference of what is left of each, so a proper prefix orders first.
template <bool Fold, typename Unit>
std::int32_t CompareUnits(const Unit* a, std::uint32_t na, const Unit* b, std::uint32_t nb) noexcept {
    const std::uint32_t common = na < nb ? na : nb;
    for (std::uint32_t i = 0; i < common; ++i) {
        std::uint32_t x = UnitValue(a[i]);
        std::uint32_t y = UnitValue(b[i]);
        if (Fold) {
            x = FoldAscii(x);
            y = FoldAscii(y);
        }
        if (x != y) {
            return static_cast<std::int32_t>(x) - static_cast<std::int32_t>(y);
        }
    }
    // One of the two rests is 0; keep the sign right even for rests beyond the signed range.
    constexpr std::uint32_t k_Max = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    const std::uint32_t restA = na - common;
    const std::uint32_t restB = nb - common;
    if (restA != 0) {
        return static_cast<std::int32_t>(restA < k_Max ? restA : k_Max);
    }
    return -static_cast<std::int32_t>(restB < k_Max ? restB : k_Max);
}

// Units before the first zero unit; a null pointer is the empty text.
template <typename Unit>
std::uint32_t TextLength(const Unit* text) {
    return text == nullptr ? 0 : NumericCast<std::uint32_t>(std::char_traits<Unit>::length(text));
}

} // namespace stringbase

template <typename Unit, typename OtherUnit = typename stringbase::Partner<Unit>::type,
          typename WideUnit = WChar>
class StringBase {
    static_assert(std::is_same<WideUnit, WChar>::value, "the wide unit is WChar");
    static_assert(std::is_same<OtherUnit, typename stringbase::Partner<Unit>::type>::value,
                  "only the narrow and the wide instance exist");

public:
    using value_type = Unit;
    using OtherString = StringBase<OtherUnit, Unit, WideUnit>;

    // The result of a search that finds nothing; as a count: up to the end.
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    // ---- Construction: always exactly length + 1 units, no spare room.

    StringBase() { allocateExact(0); }
    StringBase(const StringBase& other) { initFromChars(other.m_begin, other.size()); }
    // n units from p; they may contain zero units.
    StringBase(const Unit* p, std::uint32_t n) { initFromChars(p, n); }
    // The units before the first zero unit; null is the empty text.
    StringBase(const Unit* text) { initFromChars(text, stringbase::TextLength(text)); }
    // The units of [first, last).
    template <typename P, typename = std::enable_if_t<std::is_same<P, const Unit*>::value ||
                                                      std::is_same<P, Unit*>::value>>
    StringBase(P first, P last) {
        initFromChars(first, NumericCast<std::uint32_t>(last - first));
    }
    // count copies of one unit.
    StringBase(std::uint32_t count, Unit unit) {
        allocateExact(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            m_begin[i] = unit;
        }
    }
    // Conversion from the other instance with the default locale; explicit because it converts
    // and because overloads for both instances would otherwise be ambiguous for a literal.
    explicit StringBase(const OtherString& other) {
        initFromOther(other.c_str(), other.c_str() + other.size());
    }
    explicit StringBase(const OtherUnit* text) {
        initFromOther(text, text == nullptr ? text : text + stringbase::TextLength(text));
    }

    ~StringBase() { deallocate(); }

    // ---- Assignment: the block is kept when the new length lies between half the capacity and
    // the capacity, otherwise it is resized to exactly the new length.

    StringBase& operator=(const StringBase& other) { return assign(other.m_begin, other.size()); }
    StringBase& operator=(const Unit* text) { return assign(text, stringbase::TextLength(text)); }
    // Converts into a new exact block first; the old block is freed only then.
    StringBase& operator=(const OtherUnit* text) {
        StringBase converted(text);
        swap(converted);
        return *this;
    }

    // Replaces the content by n units from p (null only with n = 0). p equal to the string's own
    // begin changes nothing; a source elsewhere inside the own block is safe.
    StringBase& assign(const Unit* p, std::uint32_t n) {
        if (p == m_begin) {
            return *this;
        }
        if (p != nullptr && inBlock(p)) {
            if (!keepsBlock(n)) {
                // Copied before the block goes away.
                StringBase copy(p, n);
                swap(copy);
                return *this;
            }
            std::memmove(m_begin, p, std::size_t(n) * sizeof(Unit));
        } else {
            resizeStorage(n);
            if (n != 0) {
                std::memcpy(m_begin, p, std::size_t(n) * sizeof(Unit));
            }
        }
        m_begin[n] = 0;
        m_end = m_begin + n;
        return *this;
    }

    // ---- Access. operator[] does not check the index.

    const Unit* c_str() const noexcept { return m_begin; }
    std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(m_end - m_begin); }
    std::uint32_t length() const noexcept { return size(); }
    // The units the block can hold before appending must grow it (the terminator not counted).
    std::uint32_t capacity() const noexcept { return static_cast<std::uint32_t>(m_capacityEnd - m_begin); }
    bool empty() const noexcept { return m_end == m_begin; }
    Unit* begin() noexcept { return m_begin; }
    const Unit* begin() const noexcept { return m_begin; }
    Unit* end() noexcept { return m_end; }
    const Unit* end() const noexcept { return m_end; }
    Unit& operator[](std::uint32_t index) noexcept { return m_begin[index]; }
    const Unit& operator[](std::uint32_t index) const noexcept { return m_begin[index]; }

    // ---- Appending. Growth doubles the required length when it can.

    // n units from p; null appends nothing. The source may lie inside the own block.
    StringBase& append(const Unit* p, std::uint32_t n) {
        if (p == nullptr) {
            return *this;
        }
        const bool inside = inBlock(p);
        const std::size_t offset = inside ? std::size_t(p - m_begin) : 0;
        if (std::size_t(m_capacityEnd - m_end) < n) {
            grow((SafeInteger(size()) + n).value());
            if (inside) {
                p = m_begin + offset;
            }
        }
        if (inside) {
            std::memmove(m_end, p, std::size_t(n) * sizeof(Unit));
        } else if (n != 0) {
            std::memcpy(m_end, p, std::size_t(n) * sizeof(Unit));
        }
        m_end += n;
        *m_end = 0;
        return *this;
    }
    // The units of other from pos on, at most n of them (npos: all). pos beyond other's size
    // throws OutOfRange.
    StringBase& append(const StringBase& other, std::uint32_t pos = 0, std::uint32_t n = npos) {
        const std::uint32_t otherSize = other.size();
        if (pos > otherSize) {
            throw exception::OutOfRange(k_SourceFile, __LINE__);
        }
        const std::uint32_t rest = otherSize - pos;
        return append(other.m_begin + pos, n < rest ? n : rest);
    }
    // count copies of one unit.
    StringBase& append(std::uint32_t count, Unit unit) {
        if (std::size_t(m_capacityEnd - m_end) < count) {
            grow((SafeInteger(size()) + count).value());
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            m_end[i] = unit;
        }
        m_end += count;
        *m_end = 0;
        return *this;
    }
    // A terminated text; null changes nothing.
    StringBase& operator+=(const Unit* text) { return append(text, stringbase::TextLength(text)); }

    // One exact allocation for the result.
    friend StringBase operator+(const StringBase& a, const StringBase& b) {
        const std::uint32_t na = a.size();
        const std::uint32_t nb = b.size();
        StringBase result(ExactSize(), (SafeInteger(na) + nb).value());
        if (na != 0) {
            std::memcpy(result.m_begin, a.m_begin, std::size_t(na) * sizeof(Unit));
        }
        if (nb != 0) {
            std::memcpy(result.m_begin + na, b.m_begin, std::size_t(nb) * sizeof(Unit));
        }
        return result;
    }

    // ---- Searching and parts.

    // The first index at or after pos whose unit equals unit, else npos.
    std::uint32_t find(Unit unit, std::uint32_t pos = 0) const noexcept {
        const std::uint32_t n = size();
        for (std::uint32_t i = pos; i < n; ++i) {
            if (m_begin[i] == unit) {
                return i;
            }
        }
        return npos;
    }
    // The last index at or before pos whose unit equals unit, else npos.
    std::uint32_t rfind(Unit unit, std::uint32_t pos = npos) const noexcept {
        const std::uint32_t n = size();
        if (n == 0) {
            return npos;
        }
        for (std::uint32_t i = pos <= n - 1 ? pos : n - 1;; --i) {
            if (m_begin[i] == unit) {
                return i;
            }
            if (i == 0) {
                return npos;
            }
        }
    }
    // The start of the last occurrence of pattern that starts at or before pos, else npos.
    // The empty pattern matches at the smaller of pos and the size.
    std::uint32_t rfind(const StringBase& pattern, std::uint32_t pos = npos) const noexcept {
        const std::uint32_t n = size();
        const std::uint32_t m = pattern.size();
        if (m > n) {
            return npos;
        }
        for (std::uint32_t i = pos < n - m ? pos : n - m;; --i) {
            if (stringbase::CompareUnits<false>(m_begin + i, m, pattern.m_begin, m) == 0) {
                return i;
            }
            if (i == 0) {
                return npos;
            }
        }
    }
    // A new exact string of the units from pos, at most n of them (npos: all). pos beyond the
    // size throws OutOfRange.
    StringBase substr(std::uint32_t pos = 0, std::uint32_t n = npos) const {
        const std::uint32_t length = size();
        if (pos > length) {
            throw exception::OutOfRange(k_SourceFile, __LINE__);
        }
        std::uint32_t count = length - pos;
        if (n != npos && (SafeInteger(pos) + n).value() <= length) {
            count = n;
        }
        return StringBase(m_begin + pos, count);
    }

    // ---- Comparison. The NoCase members fold only the ASCII letters; results are the
    // difference of the first differing (folded) unit values, or of the lengths left.

    std::int32_t compareNoCase(const StringBase& other) const noexcept {
        return stringbase::CompareUnits<true>(m_begin, size(), other.m_begin, other.size());
    }
    // Against a terminated text (null: empty), the own text read up to its first zero unit.
    std::int32_t compareNoCase(const Unit* text) const noexcept {
        return stringbase::CompareUnits<true>(m_begin, terminatedLength(m_begin), text,
                                              terminatedLength(text));
    }
    bool equalsNoCase(const StringBase& other) const noexcept { return compareNoCase(other) == 0; }
    bool equalsNoCase(const Unit* text) const noexcept { return compareNoCase(text) == 0; }
    bool differsNoCase(const StringBase& other) const noexcept { return compareNoCase(other) != 0; }
    bool lessNoCase(const StringBase& other) const noexcept { return compareNoCase(other) < 0; }
    // Exact unit values.
    std::int32_t compare(const StringBase& other) const noexcept {
        return stringbase::CompareUnits<false>(m_begin, size(), other.m_begin, other.size());
    }

    void swap(StringBase& other) noexcept {
        std::swap(m_begin, other.m_begin);
        std::swap(m_end, other.m_end);
        std::swap(m_capacityEnd, other.m_capacityEnd);
    }
    friend void swap(StringBase& a, StringBase& b) noexcept { a.swap(b); }

private:
    static constexpr const char* k_SourceFile = "zu/vor/StringBase";

    struct ExactSize {};
    // length units of unspecified content, terminated.
    StringBase(ExactSize, std::uint32_t length) { allocateExact(length); }

    // The byte size of a block of units; for 2-byte units the product is checked.
    static std::size_t byteSize(std::uint32_t units) {
        if constexpr (sizeof(Unit) == 1) {
            return units;
        } else {
            return (SafeInteger(units) * static_cast<std::uint32_t>(sizeof(Unit))).value();
        }
    }
    static Unit* allocate(std::uint32_t units) {
        return static_cast<Unit*>(DLLAlloced::allocate(byteSize(units)));
    }

    static std::uint32_t terminatedLength(const Unit* text) noexcept {
        std::uint32_t n = 0;
        if (text != nullptr) {
            while (text[n] != 0) {
                ++n;
            }
        }
        return n;
    }

    // The block holds capacity + 1 units; a source there has to survive our own writes.
    bool inBlock(const Unit* p) const noexcept {
        std::less_equal<const Unit*> le;
        return le(m_begin, p) && le(p, m_capacityEnd);
    }
    bool keepsBlock(std::uint32_t n) const noexcept {
        const std::uint32_t c = capacity();
        return n <= c && std::uint64_t(c) <= 2 * std::uint64_t(n);
    }

    // A new block of exactly length + 1 units, terminated; the fields are set only on success.
    void allocateExact(std::uint32_t length) {
        Unit* block = allocate((SafeInteger(length) + 1u).value());
        block[length] = 0;
        m_begin = block;
        m_end = block + length;
        m_capacityEnd = m_end;
    }

    void initFromChars(const Unit* p, std::uint32_t n) {
        allocateExact(n);
        if (n != 0) {
            std::memcpy(m_begin, p, std::size_t(n) * sizeof(Unit));
        }
    }

    // Converts [first, last) of the other unit type with the default locale; a failed
    // conversion frees the new block and leaves the fields untouched.
    void initFromOther(const OtherUnit* first, const OtherUnit* last) {
        if (first == last) {
            allocateExact(0);
            return;
        }
        const std::uint32_t length = convertedLength(first, last);
        Unit* block = allocate((SafeInteger(length) + 1u).value());
        Unit* written = block + length;
        try {
            convert(first, last, block, written);
        } catch (...) {
            DLLAlloced::deallocate(block);
            throw;
        }
        // The string ends behind what the conversion wrote, should that be less than it asked for.
        *written = 0;
        m_begin = block;
        m_end = written;
        m_capacityEnd = written;
    }
    static std::uint32_t convertedLength(const OtherUnit* first, const OtherUnit* last) {
        if constexpr (std::is_same<Unit, WChar>::value) {
            return osdep::AnsiToWideLength(first, last, "", 0);
        } else {
            return osdep::WideToAnsiLength(first, last, "", 0);
        }
    }
    static void convert(const OtherUnit* first, const OtherUnit* last, Unit* out, Unit*& outEnd) {
        if constexpr (std::is_same<Unit, WChar>::value) {
            osdep::AnsiToWide(first, last, "", 0, out, outEnd);
        } else {
            osdep::WideToAnsi(first, last, "", 0, out, outEnd);
        }
    }

    // Room for n units for an assignment; the caller writes the units and sets m_end.
    void resizeStorage(std::uint32_t n) {
        if (keepsBlock(n)) {
            return;
        }
        const std::size_t kept = std::size_t(m_end - m_begin) < n ? std::size_t(m_end - m_begin) : n;
        Unit* block =
            static_cast<Unit*>(DLLAlloced::reallocate(m_begin, byteSize((SafeInteger(n) + 1u).value())));
        m_begin = block;
        m_end = block + kept;
        m_capacityEnd = block + n;
    }

    // Room for at least required units: twice that when possible, else exactly that.
    void grow(std::uint32_t required) {
        const std::size_t offset = std::size_t(m_end - m_begin);
        Unit* block = nullptr;
        std::uint32_t chosen = 0;
        try {
            const std::uint32_t generous = (SafeInteger(required) * 2u).value();
            block = static_cast<Unit*>(
                DLLAlloced::rawRealloc(m_begin, byteSize((SafeInteger(generous) + 1u).value())));
            chosen = generous;
        } catch (const exception::OutOfRange&) {
            // Too large to double: the exact size below still may succeed.
        }
        if (block == nullptr) {
            block = static_cast<Unit*>(
                DLLAlloced::reallocate(m_begin, byteSize((SafeInteger(required) + 1u).value())));
            chosen = required;
        }
        m_begin = block;
        m_end = block + offset;
        m_capacityEnd = block + chosen;
    }

    void deallocate() noexcept {
        DLLAlloced::deallocate(m_begin);
        m_begin = nullptr;
    }

    Unit* m_begin;       // first unit of the owned block, never null while the object lives
    Unit* m_end;         // the terminating zero unit
    Unit* m_capacityEnd; // one past the last unit that may hold a character
};

using NarrowString = StringBase<char, WChar, WChar>;
using WideString = StringBase<WChar, char, WChar>;

extern template class StringBase<char, WChar, WChar>;
extern template class StringBase<WChar, char, WChar>;

} // namespace vor
} // namespace zu
