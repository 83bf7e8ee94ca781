/*
 * Builds, copies, changes, compares and reads the variant value on top of the value library's
 * reference-counted objects. The type word decides how the stored word is read, so code that
 * replaces a value fetches the old object before it changes the type. An object code with a zero
 * word is that kind's empty value, which the text, raw and cell readers answer without an object.
 * Changes to a sequence or dictionary follow a fixed order: copy the arguments, make the object
 * unshared, then fetch it again and write.
 */
#include "wendo/qystatic/VarData.h"

#include "zu/vor/osdep/DebugOutput.h"

#include <cmath>
#include <utility>

using zu::vor::NarrowString;
using zu::vor::WChar;
using zu::vor::WideString;

namespace {

const char k_VarDataSource[] = "wendo/qystatic/vardata";
// Static storage: getAnsiBuffer and getUnicodeBuffer hand these addresses out, and they stay valid
// after the value is gone.
const char k_EmptyNarrow[] = "";
const WChar k_EmptyWide[] = u"";

// A queried interface, released again at the end of the scope (the value's own reference keeps
// the object alive meanwhile).
template <typename I>
class Queried {
public:
    // A null object and a negative query result both leave m_p null, so one test of the bool is
    // enough; it must come before the arrow, which does not check.
    Queried(IVarDataGuts* guts, const VarDataIID& iid) noexcept : m_p(nullptr) {
        void* out = nullptr;
        if (guts != nullptr && guts->queryInterface(iid, &out) >= 0) {
            m_p = static_cast<I*>(out);
        }
    }
    Queried(const Queried&) = delete;
    Queried& operator=(const Queried&) = delete;
    ~Queried() {
        if (m_p != nullptr) {
            m_p->release();
        }
    }
    I* operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

private:
    I* m_p;
};

} // namespace

// ---- Construction.

VarData::VarData(const char* text) : VarData() {
    // The default constructor has already finished here, so if making the object throws, the
    // destructor runs on a null value and releases nothing.
    if (text != nullptr && text[0] != '\0') {
        adopt(k_AnsiString, NewAnsiGuts(text));
    } else {
        m_type = k_AnsiString;
    }
}

VarData::VarData(const WChar* text) : VarData() {
    if (text != nullptr && text[0] != 0) {
        adopt(k_UnicodeString, NewUnicodeGuts(text));
    } else {
        m_type = k_UnicodeString;
    }
}

VarData::VarData(const char* text, std::uint32_t length) : VarData() {
    // The length decides, not the first character: a text of length 2 that starts with a zero
    // character gets an object, while the constructor without length treats it as empty.
    if (text != nullptr && length != 0) {
        adopt(k_AnsiString, NewAnsiGutsLen(text, length));
    } else {
        m_type = k_AnsiString;
    }
}

VarData::VarData(const WChar* text, std::uint32_t length) : VarData() {
    if (text != nullptr && length != 0) {
        adopt(k_UnicodeString, NewUnicodeGutsLen(text, length));
    } else {
        m_type = k_UnicodeString;
    }
}

VarData::VarData(const NarrowString& text) : VarData(text.c_str(), text.size()) {}

VarData::VarData(const WideString& text) : VarData(text.c_str(), text.size()) {}

VarData::VarData(const void* data, std::uint32_t size) : VarData() {
    if (data != nullptr && size != 0) {
        adopt(k_Raw, NewRawGuts(data, size));
    } else {
        m_type = k_Raw;
    }
}

VarData::VarData(std::uint16_t first, std::uint16_t second, const VarData& inner) : VarData() {
    // Only code 1 qualifies: an inner value of code 0 or an empty text still needs an object,
    // because getCell gives back a null inner value when there is none.
    if (inner.getTypeCode() == k_Null && first == 0 && second == 0) {
        m_type = k_Cell;
    } else {
        adopt(k_Cell, NewCellGuts(first, second, &inner));
    }
}

VarData::VarData(std::uint32_t typeWord, const nZUSS100::tFixedPoint128<64u, true>& time) : VarData() {
    const std::uint32_t code = typeWord & 0xFFFFu;
    if (code != k_AbsTime && code != k_RelTime) {
        // Any other code would put a time object under a kind that reads it as something else.
        throw TypeErrorException();
    }
    adopt(typeWord, NewVarDataSSTimeValue(&time));
}

VarData::VarData(const zu::vor::AbsTime& time) : VarData(k_AbsTime, time) {}

VarData::VarData(const zu::vor::RelTime& time) : VarData(k_RelTime, time) {}

VarData::VarData(const zu::vor::FlexData& flexData) : VarData() {
    adopt(k_FlexData, NewVarDataFlexData(&flexData));
}

VarData VarData::makeDictionary() {
    VarData result;
    result.adopt(k_Dictionary, NewVarDataDictionary());
    return result;
}

// Adds no reference and releases none: the caller hands over the one it holds, and must itself
// remember any object this value held before, as makeUnique does.
void VarData::adopt(std::uint32_t typeWord, IVarDataGuts* guts) noexcept {
    m_type = typeWord;
    m_bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(guts));
}

// ---- Lifetime.

VarData& VarData::operator=(const VarData& other) noexcept {
    if (this != &other) {
        if (IVarDataGuts* guts = other.getGuts()) {
            guts->addRef();
        }
        // Read before m_type changes, since getGuts looks at the type.
        IVarDataGuts* old = getGuts();
        m_type = other.m_type;
        m_bits = other.m_bits;
        // Comes last because other may live inside the old object, as in d = d.lookup(key): an
        // earlier release could destroy other before its two fields are copied.
        if (old != nullptr) {
            old->release();
        }
    }
    return *this;
}

VarData& VarData::operator=(VarData&& other) noexcept {
    if (this != &other) {
        // Leaves other null; the swap then moves the old value into taken, which releases it at
        // the end of this block.
        VarData taken(std::move(other));
        swap(taken);
    }
    return *this;
}

void VarData::clear() noexcept {
    IVarDataGuts* old = getGuts();
    m_type = k_Null;
    m_bits = 0;
    if (old != nullptr) {
        old->release();
    }
}

void VarData::swap(VarData& other) noexcept {
    std::swap(m_type, other.m_type);
    std::swap(m_bits, other.m_bits);
}

void VarData::checkType(std::uint32_t code) const {
    if (getTypeCode() != code) {
        throw TypeErrorException();
    }
}

// ---- Setters.

VarData& VarData::setBool(bool value) noexcept {
    // Needed first: overwriting the stored word would lose the old object's address and its
    // reference.
    clear();
    m_type = k_Bool;
    m_bits = value ? 1u : 0u;
    return *this;
}

VarData& VarData::setDouble(double value) noexcept {
    clear();
    m_type = k_Double;
    m_bits = DoubleBits(value);
    return *this;
}

VarData& VarData::setInt32(std::int32_t value) noexcept {
    // Gives code 3, not code 13; a double holds each 32-bit integer exactly.
    return setDouble(static_cast<double>(value));
}

VarData& VarData::setUInt64(std::uint64_t value) noexcept {
    clear();
    m_type = k_UInt64;
    m_bits = value;
    return *this;
}

VarData& VarData::setAnsiString(const char* text) {
    // text may point into this value's own characters, for example from getAnsiBuffer, so the new
    // value is complete before the swap; the old object goes with made. If making it throws, this
    // value is unchanged.
    VarData made(text);
    swap(made);
    return *this;
}

VarData& VarData::setUnicodeString(const WChar* text) {
    VarData made(text);
    swap(made);
    return *this;
}

VarData& VarData::setRaw(const void* data, std::uint32_t size) {
    VarData made(data, size);
    swap(made);
    return *this;
}

// ---- Typed access.

bool VarData::getDouble(double& value) const noexcept {
    if (getTypeCode() != k_Double) {
        return false;
    }
    value = getDoubleValue();
    return true;
}

void VarData::getAnsiString(NarrowString& out) const {
    const std::uint32_t code = getTypeCode();
    // The type code alone picks the interface: kind is a plain cast without a query, so it is
    // right only after this test.
    if (code == k_AnsiString) {
        if (const IVarDataAnsi* text = kind<IVarDataAnsi>()) {
            out.assign(text->getBuffer(), text->getLength());
        } else {
            out.assign(k_EmptyNarrow, 0);
        }
    } else if (code == k_UnicodeString) {
        if (const IVarDataUnicode* text = kind<IVarDataUnicode>()) {
            NarrowString converted(WideString(text->getBuffer(), text->getLength()));
            out.swap(converted);
        } else {
            out.assign(k_EmptyNarrow, 0);
        }
    } else {
        throw TypeErrorException();
    }
}

void VarData::getUnicodeString(WideString& out) const {
    const std::uint32_t code = getTypeCode();
    if (code == k_UnicodeString) {
        if (const IVarDataUnicode* text = kind<IVarDataUnicode>()) {
            out.assign(text->getBuffer(), text->getLength());
        } else {
            out.assign(k_EmptyWide, 0);
        }
    } else if (code == k_AnsiString) {
        if (const IVarDataAnsi* text = kind<IVarDataAnsi>()) {
            WideString converted(NarrowString(text->getBuffer(), text->getLength()));
            out.swap(converted);
        } else {
            out.assign(k_EmptyWide, 0);
        }
    } else {
        throw TypeErrorException();
    }
}

NarrowString VarData::getAnsiString() const {
    NarrowString out;
    getAnsiString(out);
    return out;
}

bool VarData::getAnsiBuffer(const char*& text) const noexcept {
    // No conversion here: a wide text gives false and leaves text as it was, because the result is
    // a pointer into the object itself.
    if (getTypeCode() != k_AnsiString) {
        return false;
    }
    IVarDataGuts* guts = getGuts();
    if (guts == nullptr) {
        text = k_EmptyNarrow;
        return true;
    }
    Queried<IVarDataAnsi> ansi(guts, IID_IVarDataAnsi);
    if (!ansi) {
        return false;
    }
    text = ansi->getBuffer();
    return true;
}

bool VarData::getUnicodeBuffer(const WChar*& text) const noexcept {
    if (getTypeCode() != k_UnicodeString) {
        return false;
    }
    IVarDataGuts* guts = getGuts();
    if (guts == nullptr) {
        text = k_EmptyWide;
        return true;
    }
    Queried<IVarDataUnicode> unicode(guts, IID_IVarDataUnicode);
    if (!unicode) {
        return false;
    }
    text = unicode->getBuffer();
    return true;
}

bool VarData::getRaw(const void*& data, std::uint32_t& size) const noexcept {
    if (getTypeCode() != k_Raw) {
        return false;
    }
    IVarDataGuts* guts = getGuts();
    if (guts == nullptr) {
        data = nullptr;
        size = 0;
        return true;
    }
    Queried<IVarDataRaw> raw(guts, IID_IVarDataRaw);
    if (!raw) {
        return false;
    }
    return raw->getRaw(data, size);
}

bool VarData::getCell(std::uint16_t& first, std::uint16_t& second, VarData& inner) const {
    if (getTypeCode() != k_Cell) {
        return false;
    }
    IVarDataGuts* guts = getGuts();
    if (guts == nullptr) {
        first = 0;
        second = 0;
        inner.clear();
        return true;
    }
    Queried<IVarDataCell> cell(guts, IID_IVarDataCell);
    if (!cell) {
        return false;
    }
    cell->getCell(first, second, inner);
    return true;
}

zu::vor::FlexData* VarData::getFlexData() const {
    checkType(k_FlexData);
    IVarDataPayload* payload = kind<IVarDataPayload>();
    return payload != nullptr ? payload->getFlexData() : nullptr;
}

bool VarData::getBitArray(std::uint32_t& bits) const noexcept {
    if (getTypeCode() != k_Double || getSubKind() != k_BitArraySubKind) {
        return false;
    }
    const double value = getDoubleValue();
    // The limits are tested before the cast because a double outside the target's range has no
    // defined conversion. NaN needs its own test, as comparisons with it are false. So 3.9 gives
    // 3, -2.0 gives 0 and 5e9 gives 4294967295.
    if (std::isnan(value) || value >= 4294967295.0) {
        bits = 0xFFFFFFFFu;
    } else if (value <= 0.0) {
        bits = 0;
    } else {
        bits = static_cast<std::uint32_t>(std::floor(value));
    }
    return true;
}

std::uint32_t VarData::getSize() const noexcept {
    IVarDataGuts* guts = getGuts();
    // Past this point an object exists, so the casts below go without a null test.
    if (guts == nullptr) {
        return 0;
    }
    switch (getTypeCode()) {
    case k_AnsiString:
        return kind<IVarDataAnsi>()->getLength();
    case k_UnicodeString:
        return kind<IVarDataUnicode>()->getLength();
    case k_Raw: {
        const void* data = nullptr;
        std::uint32_t size = 0;
        return getRaw(data, size) ? size : 0;
    }
    case k_Dictionary:
        return kind<IVarDataDictionary>()->getCount();
    default:
        if ((m_type & k_IsSequence) != 0) {
            return kind<IVarDataSequence>()->getCount();
        }
        return 0;
    }
}

std::int32_t VarData::compare(const VarData& other) const {
    const std::uint32_t code = getTypeCode();
    const std::uint32_t otherCode = other.getTypeCode();
    if (code != otherCode) {
        // Both codes fit 16 bits, so the difference cannot overflow: a narrow text against a
        // double gives 0x1005 - 3 = 4098. Sub-kinds play no part, so a bit array of 5 equals a
        // plain double of 5.
        return static_cast<std::int32_t>(code) - static_cast<std::int32_t>(otherCode);
    }
    if ((code & k_HasObject) != 0) {
        IVarDataGuts* mine = getGuts();
        IVarDataGuts* theirs = other.getGuts();
        if (mine == theirs) {
            return 0;
        }
        if (mine == nullptr) {
            return -1;
        }
        if (theirs == nullptr) {
            return 1;
        }
        return mine->compare(theirs);
    }
    switch (code) {
    case k_Empty:
    case k_Null:
    case k_NoValue8:
    case k_NoValue11:
        return 0;
    case k_Bool:
        return static_cast<std::int32_t>(m_bits & 0xFFu) - static_cast<std::int32_t>(other.m_bits & 0xFFu);
    case k_Double: {
        // A NaN difference is neither below nor above 0: equal.
        const double difference = getDoubleValue() - other.getDoubleValue();
        return difference < 0.0 ? -1 : (difference > 0.0 ? 1 : 0);
    }
    case k_Nanoseconds:
    case k_UInt64:
        return m_bits < other.m_bits ? -1 : (m_bits > other.m_bits ? 1 : 0);
    default: {
        // Code 13 and the codes without a rule: the low 32 bits as unsigned numbers.
        const std::uint32_t a = getUInt64Low();
        // A stored -1 reads as 4294967295 here and so ranks above 1.
        const std::uint32_t b = other.getUInt64Low();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    }
}

// ---- Sequences.

VarData VarData::getElement(std::uint32_t index) const {
    if ((m_type & k_IsSequence) == 0) {
        return VarData();
    }
    Queried<IVarDataSequence> sequence(getGuts(), IID_IVarDataSequence);
    if (!sequence) {
        return VarData();
    }
    return sequence->get(index);
}

void VarData::setElement(std::uint32_t index, const VarData& value) {
    // A copy first: value may be this very value, which must not end up inside itself.
    const VarData stored(value);
    // A double 7.0 with setElement(2, v) becomes a sequence with 7.0 at index 0 and v at index 2;
    // with index 0, v replaces the old value. A sequence code without object is wrapped in the
    // same way.
    if ((m_type & k_IsSequence) == 0 || getGuts() == nullptr) {
        VarData sequence;
        sequence.adopt(k_Sequence, NewVectorGuts());
        sequence.kind<IVarDataSequence>()->set(0, *this);
        swap(sequence);
    }
    makeUnique();
    kind<IVarDataSequence>()->set(index, stored);
}

void VarData::makeUnique() {
    IVarDataGuts* guts = getGuts();
    if (guts == nullptr) {
        return;
    }
    // The pair only reads the count: with one owner it goes 1, 2, 1 and the object is kept; with
    // two it goes 2, 3, 2 and a clone follows.
    guts->addRef();
    if (guts->release() < 2) {
        return;
    }
    IVarDataGuts* clone = nullptr;
    if ((m_type & k_IsSequence) != 0) {
        clone = kind<IVarDataSequence>()->clone();
    } else if (getTypeCode() == k_Dictionary) {
        clone = kind<IVarDataDictionary>()->clone();
    } else {
        return;
    }
    // Reached only once the clone exists, so if cloning throws, this value still holds the shared
    // object; its reference to that object is given up afterwards.
    adopt(m_type, clone);
    guts->release();
}

// ---- Dictionaries.

IVarDataDictionary* VarData::dictionary() const {
    // Another code and a dictionary code without object end in the same exception. The returned
    // pointer is borrowed, and makeUnique may replace the object behind it, so callers that change
    // the dictionary fetch it again.
    checkType(k_Dictionary);
    IVarDataDictionary* dictionary = kind<IVarDataDictionary>();
    if (dictionary == nullptr) {
        throw TypeErrorException();
    }
    return dictionary;
}

void VarData::set(const VarData& key, const VarData& value) {
    dictionary();
    // Copies first: either may be this very dictionary.
    const VarData storedKey(key);
    const VarData storedValue(value);
    makeUnique();
    kind<IVarDataDictionary>()->set(storedKey, storedValue);
}

VarData& VarData::operator[](const VarData& key) {
    dictionary();
    const VarData storedKey(key);
    makeUnique();
    // Use the reference before the dictionary is copied, cleared or assigned: makeUnique has
    // unshared the object only as of this call.
    return *kind<IVarDataDictionary>()->at(storedKey);
}

const VarData& VarData::lookup(const VarData& key) const {
    return *dictionary()->lookup(key);
}

bool VarData::contains(const VarData& key) const {
    return dictionary()->contains(key);
}

VarData::DictionaryIterator VarData::begin() const {
    return DictionaryIterator(dictionary()->begin(this));
}

VarData::DictionaryIterator VarData::end() const {
    return DictionaryIterator(dictionary()->end(this));
}

VarData::DictionaryIterator VarData::find(const VarData& key) const {
    return DictionaryIterator(dictionary()->find(key, this));
}

// ---- FlexData and JN values.

bool VarData::flatten() {
    const std::uint32_t code = getTypeCode();
    if (code == k_FlexData) {
        // This extra reference keeps the FlexData object alive across the swap below: native,
        // which then holds the old value, is destroyed before flex.
        Queried<IVarDataFlexData2> flex(getGuts(), IID_IVarDataFlexData2);
        if (!flex) {
            return false;
        }
        VarData native;
        bool ok = false;
        flex->flatten(native, ok);
        if (ok) {
            swap(native);
        }
        return ok;
    }
    if (code == k_JNVariant) {
        zu::vor::osdep::OutputReleaseAssertion("false", "VAR_JNVARIANT not supported on RT", k_VarDataSource,
                                               2712);
    }
    return false;
}

// ---- Bit arrays.

std::uint32_t VarData::toBitArray() const {
    VarData copy(*this);
    if (copy.getTypeCode() != k_Double) {
        copy.changeType(k_Double);
    }
    // getBitArray accepts only sub-kind 8, so the mark is set here; without it bits would stay 0.
    // A plain 6.7 has type word 3, becomes 0x80003 and reads as 6.
    copy.m_type = (copy.m_type & ~0xF0000u) | (k_BitArraySubKind << 16);
    std::uint32_t bits = 0;
    copy.getBitArray(bits);
    return bits;
}

VarData VarData::operator^(const VarData& other) const {
    // The unsigned result picks the bit-array constructor, so 6 ^ 3 gives type word 0x80003 and
    // the double 5.
    return VarData(toBitArray() ^ other.toBitArray());
}

VarData VarData::operator&(const VarData& other) const {
    return VarData(toBitArray() & other.toBitArray());
}

VarData& VarData::operator&=(const VarData& other) {
    // Complete before the swap, so other may be this very value, and a conversion that throws
    // leaves it unchanged.
    VarData result(*this & other);
    swap(result);
    return *this;
}

double inline_NanosecsToDays(std::uint64_t nanoseconds) noexcept {
    // Cut, not rounded, to 53 significant bits, so the conversion below is exact.
    std::uint32_t bits = 0;
    // Counts the significant bits: 0 gives 0 and the largest input gives 64, so drop is at most
    // 11.
    for (std::uint64_t rest = nanoseconds; rest != 0; rest >>= 1) {
        ++bits;
    }
    if (bits > 53) {
        const std::uint32_t drop = bits - 53;
        // For 2^53 + 1, bits is 54 and drop is 1; the two shifts clear the last bit and leave
        // 2^53.
        nanoseconds = (nanoseconds >> drop) << drop;
    }
    // A day is 86400 seconds of 10^9 nanoseconds, so an input of 86400000000000 gives 1.0.
    return static_cast<double>(nanoseconds) / 8.64e13;
}
