// The value library's objects: texts, raw bytes, cells, times, dictionaries with their iterators,
// sequences and JN variants, the order over values and the readers' counts.
#include "ValueLibInternal.h"
#include "valuelibTest.h"

#include "wendo/qystatic/VarData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <new>
#include <string>
#include <vector>

namespace valuelib {

std::atomic<std::int32_t> g_liveObjects(0);
// Raised by DictionaryIterator's constructor and lowered by its destructor, so a count left over
// shows an iterator that was not destroyed.
std::atomic<std::int32_t> g_liveIterators(0);

} // namespace valuelib

using valuelib::Counted;
using valuelib::Order;
using valuelib::OrderRanges;
using valuelib::Sign;

// The Ansi, Unicode and sequence ids differ only in data1 (the last digits 82, 83 and 81), so a
// comparison has to include that field.
const VarDataIID IID_IVarDataAnsi = {
    0xCC498482u, 0x9CDC, 0x11D1, {0x9A, 0xA3, 0x00, 0x00, 0xC0, 0xFB, 0x83, 0xD0}};
const VarDataIID IID_IVarDataUnicode = {
    0xCC498483u, 0x9CDC, 0x11D1, {0x9A, 0xA3, 0x00, 0x00, 0xC0, 0xFB, 0x83, 0xD0}};
const VarDataIID IID_IVarDataSequence = {
    0xCC498481u, 0x9CDC, 0x11D1, {0x9A, 0xA3, 0x00, 0x00, 0xC0, 0xFB, 0x83, 0xD0}};
const VarDataIID IID_IVarDataRaw = {
    0xDFDA5DA0u, 0xD895, 0x11D1, {0x86, 0xBF, 0x00, 0xA0, 0x24, 0x6D, 0xF4, 0x48}};
const VarDataIID IID_IVarDataCell = {
    0xB30C0A71u, 0x6919, 0x11D2, {0x8C, 0x75, 0x00, 0x60, 0x08, 0xC3, 0x63, 0x37}};
const VarDataIID IID_IVarDataFlexData2 = {
    0xC1425DA3u, 0x5C33, 0x4968, {0x9A, 0xD8, 0xFB, 0xE6, 0x51, 0x7C, 0xCA, 0xE3}};

bool operator==(const VarDataIID& a, const VarDataIID& b) noexcept {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

namespace {

// Interfaces that no query names: the objects reached only through their own code.
const VarDataIID k_PrivateIID = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// ---- Numbers and truth of a text.

bool IsBlank(unsigned char c) noexcept {
    // Space and 0x09 to 0x0D (tab, line feed, vertical tab, form feed, carriage return), fixed
    // here so that the process locale has no say as it would in isspace.
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

bool IsDigit(unsigned char c) noexcept {
    return c >= '0' && c <= '9';
}

unsigned char Upper(unsigned char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

bool EqualsNoCase(const std::string& text, const char* word) noexcept {
    // The lengths must match first, so "INFX" is not taken for "INF".
    const std::size_t n = std::strlen(word);
    if (text.size() != n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (Upper(static_cast<unsigned char>(text[i])) != Upper(static_cast<unsigned char>(word[i]))) {
            return false;
        }
    }
    return true;
}

// A number as "%G" writes one: sign, digits with an optional point, an optional exponent; or
// INF, INFINITY, NAN.
bool IsNumberText(const std::string& text) noexcept {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    // The words are compared after the sign, so "-inf" is a number as well.
    const std::string rest = text.substr(i);
    if (EqualsNoCase(rest, "INF") || EqualsNoCase(rest, "INFINITY") || EqualsNoCase(rest, "NAN")) {
        return true;
    }
    // Counts the digits on both sides of the point together: "5." and ".5" pass, "." alone does
    // not.
    std::size_t digits = 0;
    while (i < n && IsDigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < n && IsDigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++exponentDigits;
        }
        // An exponent mark needs digits after it: "1e+5" passes, "1e" and "1e+" do not.
        if (exponentDigits == 0) {
            return false;
        }
    }
    // Nothing may be left over. strtod alone would read 12 from "12abc" and accept hexadecimal
    // text such as "0x1F"; both are refused here.
    return i == n;
}

// Made once at first use and kept for the life of the process. It fixes '.' as the decimal point
// whatever locale the process has set. The result can be null, and TextNumber then falls back to
// strtod.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// The text without the blanks around it; false when a unit is not ASCII.
template <typename T>
bool TrimmedAscii(const T* text, std::uint32_t n, std::string& out) {
    std::uint32_t first = 0;
    std::uint32_t last = n;
    // The range test comes before the cast to unsigned char, which would otherwise cut the unit
    // 0x0120 to 0x20 and take it for a space.
    while (first < last && static_cast<std::uint32_t>(text[first]) < 0x80 &&
           IsBlank(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    while (last > first && static_cast<std::uint32_t>(text[last - 1]) < 0x80 &&
           IsBlank(static_cast<unsigned char>(text[last - 1]))) {
        --last;
    }
    out.clear();
    for (std::uint32_t i = first; i < last; ++i) {
        // The mask undoes sign extension: where char is signed, the byte 0xE9 widens to 0xFFFFFFE9
        // and is brought back to 0xE9. A zero unit is refused too, since it would end the text
        // early for strtod. When false is returned, out may hold the part read so far.
        const std::uint32_t unit = static_cast<std::uint32_t>(text[i]) & (sizeof(T) == 1 ? 0xFFu : 0xFFFFu);
        if (unit >= 0x80 || unit == 0) {
            return false;
        }
        out.push_back(static_cast<char>(unit));
    }
    return true;
}

template <typename T>
double TextNumber(const T* text, std::uint32_t n) {
    // " 12.5 " gives 12.5, while an empty text, a blank one or "12abc" gives 0.
    std::string ascii;
    if (!TrimmedAscii(text, n, ascii) || !IsNumberText(ascii)) {
        return 0.0;
    }
    const locale_t locale = CLocale();
    return locale != static_cast<locale_t>(0) ? strtod_l(ascii.c_str(), nullptr, locale)
                                              : std::strtod(ascii.c_str(), nullptr);
}

template <typename T>
bool TextTruth(const T* text, std::uint32_t n) {
    // "on" and "true" count in any case of letters; otherwise the number decides. "0", "off" and
    // "yes" are false, and "NAN" is true because NaN differs from 0.
    std::string ascii;
    if (TrimmedAscii(text, n, ascii) && (EqualsNoCase(ascii, "on") || EqualsNoCase(ascii, "true"))) {
        return true;
    }
    return TextNumber(text, n) != 0.0;
}

// ---- Objects with their bytes behind them in one block.

template <typename Self>
void* TrailingBlock(std::uint32_t count, std::size_t unitSize) {
    // Room is needed for count + 1 units behind the object. Dividing the space that remains,
    // rather than multiplying count, keeps the test itself from overflowing where size_t has 32
    // bits.
    if (count > (std::numeric_limits<std::size_t>::max() - sizeof(Self)) / unitSize - 1) {
        throw std::bad_alloc();
    }
    return ::operator new(sizeof(Self) + (std::size_t(count) + 1) * unitSize);
}

template <typename I, typename T>
class TextGuts final : public Counted<I> {
public:
    // The one way to create a text, as the constructor is private and relies on the space behind
    // the object. It is noexcept, so the block cannot leak between allocation and construction.
    static TextGuts* make(const T* text, std::uint32_t length) {
        void* block = TrailingBlock<TextGuts>(length, sizeof(T));
        return new (block) TextGuts(text, length);
    }
    // Points into the object's own block, so it is valid only while the object lives.
    const T* getBuffer() const override { return units(); }
    std::uint32_t getLength() const override { return m_length; }
    bool toBool() const override { return TextTruth(units(), m_length); }
    double toDouble() const override { return TextNumber(units(), m_length); }
    std::int32_t compare(const IVarDataGuts* other) const override {
        const TextGuts* o = static_cast<const TextGuts*>(other);
        // Units are compared unsigned: the byte 0xE9 counts as 233, not as -23 where char is
        // signed. The cast above needs a text of the same unit type, which Order ensures by
        // comparing the type codes first.
        return OrderRanges(ordered(), m_length, o->ordered(), o->m_length);
    }

private:
    using Ordered = std::conditional_t<sizeof(T) == 1, unsigned char, char16_t>;
    TextGuts(const T* text, std::uint32_t length) noexcept : m_length(length) {
        std::memcpy(units(), text, std::size_t(length) * sizeof(T));
        // Uses the extra unit from TrailingBlock. The zero is not part of m_length, and zeros
        // inside the text are kept.
        units()[length] = 0;
    }
    ~TextGuts() override = default;
    // The block is larger than the object and came from ::operator new, so it is returned the same
    // way after the destructor. A plain delete could pass on the object's size in place of the
    // block's.
    void destroy() override {
        this->~TextGuts();
        ::operator delete(static_cast<void*>(this));
    }
    const VarDataIID& interfaceId() const noexcept override {
        return sizeof(T) == 1 ? IID_IVarDataAnsi : IID_IVarDataUnicode;
    }
    // The units start right behind the object. Its size is a multiple of its alignment, which
    // m_length makes at least 4, so char16_t is aligned there. A data member with a tail of its
    // own would not disturb this, but a derived class would, hence final.
    T* units() const noexcept { return reinterpret_cast<T*>(const_cast<TextGuts*>(this) + 1); }
    const Ordered* ordered() const noexcept { return reinterpret_cast<const Ordered*>(units()); }

    std::uint32_t m_length;
};

using AnsiGuts = TextGuts<IVarDataAnsi, char>;
using UnicodeGuts = TextGuts<IVarDataUnicode, char16_t>;

class RawGuts final : public Counted<IVarDataRaw> {
public:
    static RawGuts* make(const void* data, std::uint32_t size) {
        void* block = TrailingBlock<RawGuts>(size, 1);
        return new (block) RawGuts(data, size);
    }
    // Hands out a pointer into the object without copying; it must not be used after the object is
    // gone.
    bool getRaw(const void*& data, std::uint32_t& size) const override {
        data = bytes();
        size = m_size;
        return true;
    }
    bool toBool() const override { return false; }
    double toDouble() const override { return 0.0; }
    std::int32_t compare(const IVarDataGuts* other) const override {
        const RawGuts* o = static_cast<const RawGuts*>(other);
        return OrderRanges(bytes(), m_size, o->bytes(), o->m_size);
    }

private:
    RawGuts(const void* data, std::uint32_t size) noexcept : m_size(size) {
        // The constructor writes exactly size bytes, with no terminator, so readers must go by the
        // size.
        std::memcpy(const_cast<std::uint8_t*>(bytes()), data, size);
    }
    ~RawGuts() override = default;
    void destroy() override {
        this->~RawGuts();
        ::operator delete(static_cast<void*>(this));
    }
    const VarDataIID& interfaceId() const noexcept override { return IID_IVarDataRaw; }
    const std::uint8_t* bytes() const noexcept { return reinterpret_cast<const std::uint8_t*>(this + 1); }

    std::uint32_t m_size;
};

class CellGuts final : public Counted<IVarDataCell> {
public:
    CellGuts(std::uint16_t first, std::uint16_t second, const VarData& inner)
        : m_first(first), m_second(second), m_inner(inner) {}
    void getCell(std::uint16_t& first, std::uint16_t& second, VarData& inner) const override {
        first = m_first;
        second = m_second;
        inner = m_inner;
    }
    bool toBool() const override { return false; }
    double toDouble() const override { return 0.0; }
    // The first number decides, then the second, then the inner value: (1, 9) comes before (2, 0)
    // whatever the cells contain. Inner values go back through Order, so nested cells are compared
    // recursively.
    std::int32_t compare(const IVarDataGuts* other) const override {
        const CellGuts* o = static_cast<const CellGuts*>(other);
        if (m_first != o->m_first) {
            return m_first < o->m_first ? -1 : 1;
        }
        if (m_second != o->m_second) {
            return m_second < o->m_second ? -1 : 1;
        }
        return Order(m_inner, o->m_inner);
    }

private:
    const VarDataIID& interfaceId() const noexcept override { return IID_IVarDataCell; }

    std::uint16_t m_first;
    std::uint16_t m_second;
    VarData m_inner;
};

class TimeGuts final : public Counted<IVarDataTime> {
public:
    explicit TimeGuts(const nZUSS100::tFixedPoint128<64u, true>& time) noexcept : m_time(time) {}
    zu::vor::AbsTime getAbsTime() const override { return zu::vor::AbsTime(m_time); }
    nZUSS100::tFixedPoint128<64u, true> getTime() const override { return m_time; }
    bool toBool() const override { return toDouble() != 0.0; }
    double toDouble() const override { return m_time.toDouble(); }
    std::int32_t compare(const IVarDataGuts* other) const override {
        const TimeGuts* o = static_cast<const TimeGuts*>(other);
        // Compares the full fixed-point values, since times that differ only in low bits can
        // become equal as doubles.
        return Sign(m_time<o->m_time, m_time> o->m_time);
    }

private:
    // Times, dictionaries and JN variants all return this id, so it cannot tell them apart.
    const VarDataIID& interfaceId() const noexcept override { return k_PrivateIID; }

    nZUSS100::tFixedPoint128<64u, true> m_time;
};

// ---- Dictionaries.

const VarData g_missing;

struct Entry {
    VarData key;
    VarData value;
};

class DictionaryGuts;

// A position in a dictionary, kept as an index so that it outlives a reallocation of the entries.
// An insertion before the index shifts the entries, and the iterator then stands on a different
// one. Each iterator holds a reference to its dictionary.
class DictionaryIterator final : public IVarDataDictionaryIterator {
public:
    DictionaryIterator(DictionaryGuts* dictionary, std::size_t index) noexcept;
    void destroy() override { delete this; }
    const VarData* value() const override;
    const VarData* key() const override;
    void next() override;
    bool equals(const IVarDataDictionaryIterator* other) const override {
        const DictionaryIterator* o = static_cast<const DictionaryIterator*>(other);
        // End is just the index equal to the count when it was made. With three entries it is 3;
        // after one more insertion that index names a real entry, so end must be fetched again
        // after the dictionary grows.
        return o != nullptr && o->m_dictionary == m_dictionary && o->m_index == m_index;
    }

private:
    ~DictionaryIterator();

    DictionaryGuts* m_dictionary;
    std::size_t m_index;
};

class DictionaryGuts final : public Counted<IVarDataDictionary> {
public:
    DictionaryGuts() = default;
    void set(const VarData& key, const VarData& value) override {
        // lowerBound gives both the place of an equal key and the place to insert a new one, which
        // keeps the entries sorted and the keys unique.
        const std::size_t i = lowerBound(key);
        if (i < m_entries.size() && Order(m_entries[i].key, key) == 0) {
            m_entries[i].value = value;
        } else {
            // The Entry copies key and value before the vector moves anything, so the arguments
            // may refer to values inside this dictionary.
            m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(i), Entry{key, value});
        }
    }
    // An absent key yields the address of the shared empty value, not null, and adds nothing. The
    // pointer to a found value is good only until the next insertion.
    const VarData* lookup(const VarData& key) const override {
        const std::size_t i = indexOf(key);
        return i < m_entries.size() ? &m_entries[i].value : &g_missing;
    }
    VarData* at(const VarData& key) override {
        const std::size_t i = lowerBound(key);
        if (i == m_entries.size() || Order(m_entries[i].key, key) != 0) {
            // Unlike lookup, an absent key is added with an empty value for the caller to fill
            // through the returned pointer. That pointer goes stale when another key is inserted.
            m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(i), Entry{key, VarData()});
        }
        return &m_entries[i].value;
    }
    // The iterators from begin, end and find are allocated here, and the caller gives each back
    // through destroy().
    IVarDataDictionaryIterator* begin(const VarData*) override { return new DictionaryIterator(this, 0); }
    IVarDataDictionaryIterator* end(const VarData*) override {
        return new DictionaryIterator(this, m_entries.size());
    }
    IVarDataDictionaryIterator* find(const VarData& key, const VarData*) override {
        // indexOf returns the count for an absent key, so the result then equals end().
        return new DictionaryIterator(this, indexOf(key));
    }
    bool contains(const VarData& key) const override { return indexOf(key) < m_entries.size(); }
    IVarDataDictionary* clone() const override { return new DictionaryGuts(m_entries); }
    // Writes the entries in key order, for example {a=1, b=2}, and {} when there are none. The
    // buffer comes from malloc and is not kept here, so the caller must release it with free.
    char16_t* newText() const override {
        std::u16string text(u"{");
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (i != 0) {
                text += u", ";
            }
            const zu::vor::WideString key = m_entries[i].key.toUnicodeString();
            const zu::vor::WideString value = m_entries[i].value.toUnicodeString();
            text.append(key.c_str(), key.size());
            text += u'=';
            text.append(value.c_str(), value.size());
        }
        text += u'}';
        char16_t* copy = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
        if (copy == nullptr) {
            throw std::bad_alloc();
        }
        // The extra unit copies the terminating zero of c_str() as well.
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        return copy;
    }
    std::uint32_t getCount() const override { return static_cast<std::uint32_t>(m_entries.size()); }
    bool toBool() const override { return false; }
    double toDouble() const override { return 0.0; }
    // Goes through the pairs in key order, key before value, and the first difference decides:
    // {a=1, b=2} comes before {a=2}. If one is the start of the other, the shorter comes first.
    std::int32_t compare(const IVarDataGuts* other) const override {
        const DictionaryGuts* o = static_cast<const DictionaryGuts*>(other);
        const std::size_t n = std::min(m_entries.size(), o->m_entries.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (const std::int32_t c = Order(m_entries[i].key, o->m_entries[i].key)) {
                return c;
            }
            if (const std::int32_t c = Order(m_entries[i].value, o->m_entries[i].value)) {
                return c;
            }
        }
        return Sign(m_entries.size() < o->m_entries.size(), m_entries.size() > o->m_entries.size());
    }

    // Null past the last entry is what lets an iterator at the end answer null for its key and
    // value.
    const Entry* entry(std::size_t index) const noexcept {
        return index < m_entries.size() ? &m_entries[index] : nullptr;
    }
    std::size_t count() const noexcept { return m_entries.size(); }

private:
    explicit DictionaryGuts(const std::vector<Entry>& entries) : m_entries(entries) {}
    const VarDataIID& interfaceId() const noexcept override { return k_PrivateIID; }

    std::size_t lowerBound(const VarData& key) const {
        // Entries read in order (a serialised dictionary) go to the end without a search.
        if (m_entries.empty() || Order(m_entries.back().key, key) < 0) {
            return m_entries.size();
        }
        // Halves the range until first is the earliest entry whose key is not below the wanted
        // one. With the keys 10, 20, 30, 40 and 30 wanted: entry 2 (30) is not below, so count
        // becomes 2; entry 1 (20) is below, so first becomes 2 and count 0.
        std::size_t first = 0;
        std::size_t count = m_entries.size();
        while (count > 0) {
            const std::size_t half = count / 2;
            if (Order(m_entries[first + half].key, key) < 0) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first;
    }
    std::size_t indexOf(const VarData& key) const {
        // The lower bound is only where the key would stand, so equality is checked before it
        // counts as found.
        const std::size_t i = lowerBound(key);
        return i < m_entries.size() && Order(m_entries[i].key, key) == 0 ? i : m_entries.size();
    }

    // Strictly ascending by Order, without equal keys. The search in lowerBound and the comparison
    // of two dictionaries depend on it, so a key must not be changed in place.
    std::vector<Entry> m_entries;
};

DictionaryIterator::DictionaryIterator(DictionaryGuts* dictionary, std::size_t index) noexcept
    : m_dictionary(dictionary), m_index(index) {
    // Keeps the dictionary alive while the iterator exists, even if its other holders let go.
    m_dictionary->addRef();
    valuelib::g_liveIterators.fetch_add(1, std::memory_order_relaxed);
}

DictionaryIterator::~DictionaryIterator() {
    // May drop the last reference, so the dictionary must not be touched after this.
    m_dictionary->release();
    valuelib::g_liveIterators.fetch_sub(1, std::memory_order_relaxed);
}

const VarData* DictionaryIterator::value() const {
    const Entry* e = m_dictionary->entry(m_index);
    return e != nullptr ? &e->value : nullptr;
}

const VarData* DictionaryIterator::key() const {
    const Entry* e = m_dictionary->entry(m_index);
    return e != nullptr ? &e->key : nullptr;
}

void DictionaryIterator::next() {
    // Stops at the count, so a further step at the end changes nothing and the iterator still
    // equals end().
    if (m_index < m_dictionary->count()) {
        ++m_index;
    }
}

// ---- Sequences.

class SequenceGuts final : public Counted<IVarDataSequence> {
public:
    SequenceGuts() = default;
    VarData get(std::uint32_t index) const override {
        // Reading past the end gives an empty value and does not lengthen the sequence.
        return index < m_elements.size() ? m_elements[index] : VarData();
    }
    void set(std::uint32_t index, const VarData& value) override {
        if (index >= m_elements.size()) {
            // Checked before the addition below, which would wrap to 0 for the index 0xFFFFFFFF
            // where size_t has 32 bits.
            if (std::size_t(index) >= m_elements.max_size()) {
                throw std::bad_alloc();
            }
            // The gap is filled with empty values: setting index 5 in a sequence of two makes the
            // count 6 and leaves 2 to 4 empty.
            m_elements.resize(std::size_t(index) + 1);
        }
        m_elements[index] = value;
    }
    std::uint32_t getCount() const override { return static_cast<std::uint32_t>(m_elements.size()); }
    IVarDataSequence* clone() const override { return new SequenceGuts(m_elements); }
    bool toBool() const override { return false; }
    double toDouble() const override { return 0.0; }
    std::int32_t compare(const IVarDataGuts* other) const override {
        const SequenceGuts* o = static_cast<const SequenceGuts*>(other);
        // The first differing element decides; when the common part is equal, the shorter sequence
        // comes first.
        const std::size_t n = std::min(m_elements.size(), o->m_elements.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (const std::int32_t c = Order(m_elements[i], o->m_elements[i])) {
                return c;
            }
        }
        return Sign(m_elements.size() < o->m_elements.size(), m_elements.size() > o->m_elements.size());
    }

private:
    explicit SequenceGuts(const std::vector<VarData>& elements) : m_elements(elements) {}
    const VarDataIID& interfaceId() const noexcept override { return IID_IVarDataSequence; }

    std::vector<VarData> m_elements;
};

// ---- JN variants: carried as their bytes.

class JNVariantGuts final : public Counted<IVarDataPayload> {
public:
    static JNVariantGuts* make(const std::uint8_t* data, std::uint32_t size) {
        void* block = TrailingBlock<JNVariantGuts>(size, 1);
        return new (block) JNVariantGuts(data, size);
    }
    // The bytes are not interpreted, so there is no FlexData to give.
    zu::vor::FlexData* getFlexData() override { return nullptr; }
    // The size word plus the bytes. The sum fits 32 bits because DeserializeVarDataJNVariant
    // refuses a larger size.
    std::uint32_t getPayloadSize() const override { return 4 + m_size; }
    bool write(std::uint8_t*& pos, std::uint8_t* end) const override {
        // Checks the whole payload before the first byte is written, so a failed write leaves the
        // buffer and pos unchanged.
        if (end < pos || std::size_t(end - pos) < std::size_t(4) + m_size) {
            return false;
        }
        for (int i = 0; i < 4; ++i) {
            // Low byte first, as DeserializeVarDataJNVariant reads it: a size of 300 is written as
            // 2C 01 00 00.
            pos[i] = static_cast<std::uint8_t>(m_size >> (8 * i));
        }
        std::memcpy(pos + 4, bytes(), m_size);
        pos += 4 + std::size_t(m_size);
        return true;
    }
    bool toBool() const override { return false; }
    double toDouble() const override { return 0.0; }
    std::int32_t compare(const IVarDataGuts* other) const override {
        const JNVariantGuts* o = static_cast<const JNVariantGuts*>(other);
        return OrderRanges(bytes(), m_size, o->bytes(), o->m_size);
    }

private:
    JNVariantGuts(const std::uint8_t* data, std::uint32_t size) noexcept : m_size(size) {
        std::memcpy(const_cast<std::uint8_t*>(bytes()), data, size);
    }
    ~JNVariantGuts() override = default;
    void destroy() override {
        this->~JNVariantGuts();
        ::operator delete(static_cast<void*>(this));
    }
    const VarDataIID& interfaceId() const noexcept override { return k_PrivateIID; }
    const std::uint8_t* bytes() const noexcept { return reinterpret_cast<const std::uint8_t*>(this + 1); }

    std::uint32_t m_size;
};

} // namespace

namespace valuelib {

std::int32_t Order(const VarData& a, const VarData& b) {
    const std::uint32_t codeA = a.getTypeCode();
    const std::uint32_t codeB = b.getTypeCode();
    // The type decides before the content, so a text "1" and the number 1 are different keys. It
    // also means that compare is only called on two objects with the same type code, which the
    // casts in the compare methods rely on.
    if (codeA != codeB) {
        return Sign(codeA<codeB, codeA> codeB);
    }
    if ((codeA & VarData::k_HasObject) == 0) {
        // Doubles by bit pattern: every NaN is a key like any other.
        const std::uint64_t x = a.getStoredWord();
        const std::uint64_t y = b.getStoredWord();
        // The words are compared unsigned, so the order is total but not numeric for doubles: -1.0
        // comes after 1.0, and 0.0 and -0.0 are two keys.
        return Sign(x<y, x> y);
    }
    const IVarDataGuts* x = a.getGuts();
    const IVarDataGuts* y = b.getGuts();
    // One shared object equals itself, which saves walking through large dictionaries and
    // sequences.
    if (x == y) {
        return 0;
    }
    if (x == nullptr || y == nullptr) {
        // A value without an object comes before one with an object, so compare never receives
        // null.
        return x == nullptr ? -1 : 1;
    }
    return x->compare(y);
}

} // namespace valuelib

// ---- Factories and readers.

IVarDataAnsi* NewAnsiGuts(const char* text) {
    // The text ends at its first zero. NewAnsiGutsLen takes the length instead and so keeps zeros
    // within the text.
    return AnsiGuts::make(text, static_cast<std::uint32_t>(std::strlen(text)));
}

IVarDataUnicode* NewUnicodeGuts(const char16_t* text) {
    return UnicodeGuts::make(text, static_cast<std::uint32_t>(std::char_traits<char16_t>::length(text)));
}

IVarDataAnsi* NewAnsiGutsLen(const char* text, std::uint32_t length) {
    return AnsiGuts::make(text, length);
}

IVarDataUnicode* NewUnicodeGutsLen(const char16_t* text, std::uint32_t length) {
    return UnicodeGuts::make(text, length);
}

IVarDataRaw* NewRawGuts(const void* data, std::uint32_t size) {
    return RawGuts::make(data, size);
}

IVarDataCell* NewCellGuts(std::uint16_t first, std::uint16_t second, const VarData* inner) {
    // inner is dereferenced and copied, so it must point to a value, even if that value is empty.
    return new CellGuts(first, second, *inner);
}

IVarDataSequence* NewVectorGuts() {
    return new SequenceGuts();
}

IVarDataDictionary* NewVarDataDictionary() {
    return new DictionaryGuts();
}

IVarDataTime* NewVarDataSSTimeValue(const nZUSS100::tFixedPoint128<64u, true>* time) {
    return new TimeGuts(*time);
}

IVarDataPayload* DeserializeVarDataJNVariant(const std::uint8_t*& pos, const std::uint8_t* end) {
    // Four bytes are needed for the size word. Each refusal returns nullptr with pos unchanged.
    if (end < pos || end - pos < 4) {
        return nullptr;
    }
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) {
        n |= std::uint32_t(pos[i]) << (8 * i);
    }
    // The payload's size (4 + n) must fit 32 bits as well as the input.
    if (n > 0xFFFFFFFFu - 4 || std::size_t(end - pos) - 4 < n) {
        return nullptr;
    }
    JNVariantGuts* guts = JNVariantGuts::make(pos + 4, n);
    // Advanced only once the bytes are copied, so a failed allocation leaves pos in place. The
    // input 02 00 00 00 AA BB gives n = 2 and moves pos by 6.
    pos += 4 + std::size_t(n);
    return guts;
}

namespace valuelibTest {

std::int32_t liveValueObjects() {
    return valuelib::g_liveObjects.load();
}

std::int32_t liveIterators() {
    return valuelib::g_liveIterators.load();
}

std::int32_t order(const VarData& a, const VarData& b) {
    return valuelib::Order(a, b);
}

} // namespace valuelibTest
