// The system's variant value: a type word and 8 stored bytes. Booleans, numbers and 64-bit words
// live in the stored bytes; texts, raw bytes, cells, dictionaries, sequences, times, JN variants
// and FlexData values live in reference-counted value objects of the value library
// (VarDataGuts.h), shared between copies. A shared dictionary or sequence is cloned before it is
// changed.
//
// Type word: bits 0-15 the type code, bits 16-19 the numeric sub-kind of a code-3 value
// (8: a bit array, a 32-bit word held as a double). Bit 0x1000 of the code: the value lives in a
// value object (none stands for the kind's empty value); bit 0x2000: a sequence.
//
// The stored bytes are one 64-bit word, read by the type code: the bool as 0 or 1, the double's
// bit pattern, the unsigned 64-bit number, the signed 32-bit number in the low 32 bits (the high
// ones zero), or the value object's address. A value without value object has a zero word from
// construction on, and clearing or resetting it zeroes the word again, so no stale address ever
// reaches a serialised form; the word read from a serialised form for the codes without value is
// kept and written back unchanged.
//
// Serialised form (little-endian; c is the compact flag, the same for a value and its members):
// element = 4-byte type word, then the payload by code; length form = 4-byte length L, then one
// element of L bytes. Payloads: 0, 1, 8, 11: nothing (c) or the 8 stored bytes; 2: 1 byte; 3: the
// double's bits, 4 and 17: the number, 8 bytes each; 13: 4 bytes (c) or 8 bytes sign-extended;
// 0x1005, 0x1009: 4-byte count, the bytes; 0x1006: 4-byte count of UTF-16 units, 2 bytes each;
// 0x100A: two 2-byte numbers, the inner element; 0x100C: 4-byte count, key and value elements;
// 0x100F, 0x1010: the 64.64 time as 16 bytes; 0x1012, 0x1013: the value library's own payload;
// 0x3007: 4-byte count, the elements. Any other code is written as code 1. The reader also skips
// 0x100E (three 4-byte numbers, then their product in bytes) and gives a null value for it; it
// accepts at most 32 containers around an element.
//
// One thread uses a VarData at a time; copies on other threads share value objects safely.
#pragma once

#include "wendo/qystatic/VarDataExceptions.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/FixedPoint128.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/WChar.h"

#include <cstdint>
#include <cstring>

#include "VarDataGuts.h"

namespace zu {
namespace vor {
class AutoBuffer;
class FlexData;
} // namespace vor
} // namespace zu

class VarData {
public:
    // ---- Type codes.
    static constexpr std::uint32_t k_Empty = 0;
    static constexpr std::uint32_t k_Null = 1;
    static constexpr std::uint32_t k_Bool = 2;
    static constexpr std::uint32_t k_Double = 3;
    static constexpr std::uint32_t k_Nanoseconds = 4;
    static constexpr std::uint32_t k_NoValue8 = 8;
    static constexpr std::uint32_t k_NoValue11 = 11;
    static constexpr std::uint32_t k_Int32 = 13;
    static constexpr std::uint32_t k_UInt64 = 17;
    static constexpr std::uint32_t k_AnsiString = 0x1005;
    static constexpr std::uint32_t k_UnicodeString = 0x1006;
    static constexpr std::uint32_t k_Raw = 0x1009;
    static constexpr std::uint32_t k_Cell = 0x100A;
    static constexpr std::uint32_t k_Dictionary = 0x100C;
    static constexpr std::uint32_t k_Skipped = 0x100E;
    static constexpr std::uint32_t k_AbsTime = 0x100F;
    static constexpr std::uint32_t k_RelTime = 0x1010;
    static constexpr std::uint32_t k_JNVariant = 0x1012;
    static constexpr std::uint32_t k_FlexData = 0x1013;
    static constexpr std::uint32_t k_Sequence = 0x3007;
    static constexpr std::uint32_t k_HasObject = 0x1000;
    static constexpr std::uint32_t k_IsSequence = 0x2000;
    static constexpr std::uint32_t k_BitArraySubKind = 8;
    // Containers the reader accepts around an element.
    static constexpr std::uint32_t k_MaxNesting = 32;

    // ---- Construction. The empty texts, raw bytes and cells hold no value object.
    // constexpr, so that static null values are ready before any static initialiser runs.
    constexpr VarData() noexcept : m_type(k_Null), m_bits(0) {}
    VarData(const char* text);
    VarData(const zu::vor::WChar* text);
    VarData(const char* text, std::uint32_t length);
    VarData(const zu::vor::WChar* text, std::uint32_t length);
    VarData(const zu::vor::NarrowString& text);
    VarData(const zu::vor::WideString& text);
    // Raw bytes (0x1009).
    VarData(const void* data, std::uint32_t size);
    // A cell; none when inner is null (code 1) and both numbers are 0.
    VarData(std::uint16_t first, std::uint16_t second, const VarData& inner);
    // typeWord's code must be 0x100F or 0x1010, else TypeErrorException; the whole word is kept.
    VarData(std::uint32_t typeWord, const nZUSS100::tFixedPoint128<64u, true>& time);
    VarData(const zu::vor::AbsTime& time);
    VarData(const zu::vor::RelTime& time);
    // A copy of flexData in a value object (0x1013).
    VarData(const zu::vor::FlexData& flexData);
    // Code 3 with the sub-kind (its low 4 bits) in bits 16-19; the double stored unchanged.
    VarData(std::uint32_t subKind, double value) noexcept
        : m_type(((subKind & 0xFu) << 16) | k_Double), m_bits(DoubleBits(value)) {}
    // A bit array (type word 0x80003): the word held as a double.
    explicit VarData(std::uint32_t bits) noexcept : VarData(k_BitArraySubKind, static_cast<double>(bits)) {}
    explicit VarData(double value) noexcept : VarData(0u, value) {}
    // A double of the integer.
    explicit VarData(std::int32_t value) noexcept : VarData(0u, static_cast<double>(value)) {}
    explicit VarData(bool value) noexcept : m_type(k_Bool), m_bits(value ? 1u : 0u) {}
    static VarData makeDictionary();

    VarData(const VarData& other) noexcept : m_type(other.m_type), m_bits(other.m_bits) {
        if (IVarDataGuts* guts = getGuts()) {
            guts->addRef();
        }
    }
    // Leaves other null.
    VarData(VarData&& other) noexcept : m_type(other.m_type), m_bits(other.m_bits) {
        other.m_type = k_Null;
        other.m_bits = 0;
    }
    ~VarData() {
        if (IVarDataGuts* guts = getGuts()) {
            guts->release();
        }
    }
    // Takes the new reference before the old one goes, so sharers and self assign safely.
    VarData& operator=(const VarData& other) noexcept;
    VarData& operator=(VarData&& other) noexcept;

    // Releases the value object; null with a zero word.
    void clear() noexcept;
    void swap(VarData& other) noexcept;
    // TypeErrorException unless the type code is code.
    void checkType(std::uint32_t code) const;

    // ---- Setters: clear, then store (a new value object is made before the old one goes).
    VarData& setBool(bool value) noexcept;
    VarData& setDouble(double value) noexcept;
    // Code 3 with the integer as a double.
    VarData& setInt32(std::int32_t value) noexcept;
    VarData& setUInt64(std::uint64_t value) noexcept;
    VarData& setAnsiString(const char* text);
    VarData& setUnicodeString(const zu::vor::WChar* text);
    VarData& setRaw(const void* data, std::uint32_t size);

    // ---- The type word and the stored bytes, the same on every build.
    std::uint32_t getTypeWord() const noexcept { return m_type; }
    std::uint32_t getTypeCode() const noexcept { return m_type & 0xFFFFu; }
    std::uint32_t getSubKind() const noexcept { return (m_type >> 16) & 0xFu; }
    // The stored word as the serialised form carries it for the codes without value.
    std::uint64_t getStoredWord() const noexcept { return m_bits; }
    // Read without a look at the code, where the caller knows it: the bool, the double, and the
    // 64-bit word as two 32-bit halves.
    bool getBoolValue() const noexcept { return (m_bits & 0xFFu) != 0; }
    double getDoubleValue() const noexcept { return BitsDouble(m_bits); }
    std::uint32_t getUInt64High() const noexcept { return static_cast<std::uint32_t>(m_bits >> 32); }
    std::uint32_t getUInt64Low() const noexcept { return static_cast<std::uint32_t>(m_bits); }
    std::uint64_t getUInt64Value() const noexcept { return m_bits; }
    std::int32_t getInt32Value() const noexcept {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_bits));
    }
    // The value object, or null (also for every code without bit 0x1000).
    IVarDataGuts* getGuts() const noexcept {
        return (m_type & k_HasObject) != 0
                   ? reinterpret_cast<IVarDataGuts*>(static_cast<std::uintptr_t>(m_bits))
                   : nullptr;
    }

    // ---- Typed access.
    // Only code 3; no conversion.
    bool getDouble(double& value) const noexcept;
    // 0x1005 or 0x1006 (converted through the default locale when the kinds differ), else
    // TypeErrorException; the empty text without value object.
    void getAnsiString(zu::vor::NarrowString& out) const;
    void getUnicodeString(zu::vor::WideString& out) const;
    zu::vor::NarrowString getAnsiString() const;
    // False for another code or a failed query; a static empty text without value object. The
    // characters live as long as the value object.
    bool getAnsiBuffer(const char*& text) const noexcept;
    bool getUnicodeBuffer(const zu::vor::WChar*& text) const noexcept;
    // False for another code or a failed query; null and 0 without value object.
    bool getRaw(const void*& data, std::uint32_t& size) const noexcept;
    // False for another code or a failed query; 0, 0 and null without value object.
    bool getCell(std::uint16_t& first, std::uint16_t& second, VarData& inner) const;
    // 0x1013, else TypeErrorException.
    zu::vor::FlexData* getFlexData() const;
    // Only a bit array: the double clamped to 0 ... 4294967295 and rounded down; NaN gives
    // 4294967295.
    bool getBitArray(std::uint32_t& bits) const noexcept;
    // Characters, bytes, entries or elements; 0 for other codes and without value object.
    std::uint32_t getSize() const noexcept;
    // Different codes: the difference of the codes. Same code: 0, 1, 8, 11 equal; bools by
    // their byte; doubles -1, 0, 1 by their difference (NaN equal to everything); 4 and 17
    // unsigned 64-bit, 13 and the other codes without value object unsigned 32-bit; with a value
    // object the same object (or none on both sides) is equal, none is smaller, else the object
    // decides.
    std::int32_t compare(const VarData& other) const;

    // ---- Sequences.
    // A copy of the element; null outside a sequence with value object.
    VarData getElement(std::uint32_t index) const;
    // Turns a value that is not a sequence with value object into one holding the old value at
    // index 0, then stores a copy of value at index (the sequence grows with null values).
    void setElement(std::uint32_t index, const VarData& value);

    // ---- Dictionaries: all TypeErrorException unless the code is 0x100C.
    class DictionaryIterator {
    public:
        explicit DictionaryIterator(IVarDataDictionaryIterator* it) noexcept : m_it(it) {}
        DictionaryIterator(DictionaryIterator&& other) noexcept : m_it(other.m_it) { other.m_it = nullptr; }
        DictionaryIterator(const DictionaryIterator&) = delete;
        DictionaryIterator& operator=(const DictionaryIterator&) = delete;
        ~DictionaryIterator() {
            if (m_it != nullptr) {
                m_it->destroy();
            }
        }
        const VarData* key() const noexcept { return m_it->key(); }
        const VarData* value() const noexcept { return m_it->value(); }
        void next() noexcept { m_it->next(); }
        bool operator!=(const DictionaryIterator& other) const noexcept { return !m_it->equals(other.m_it); }

    private:
        IVarDataDictionaryIterator* m_it;
    };
    void set(const VarData& key, const VarData& value);
    // The stored value for change (entered as null when missing); copy-on-write first.
    VarData& operator[](const VarData& key);
    // The stored value, or a static null value for a missing key.
    const VarData& lookup(const VarData& key) const;
    bool contains(const VarData& key) const;
    DictionaryIterator begin() const;
    DictionaryIterator end() const;
    DictionaryIterator find(const VarData& key) const;

    // ---- FlexData and JN values.
    // A FlexData value becomes its native value when the value library can give it (true); a JN
    // variant raises a release assertion (false); any other code gives false.
    bool flatten();

    // ---- Bit arrays.
    // The value converted to a double when it is not one, read as a bit array.
    std::uint32_t toBitArray() const;
    VarData operator^(const VarData& other) const;
    VarData operator&(const VarData& other) const;
    VarData& operator&=(const VarData& other);

    // ---- Conversions and text (VarDataConversion.cpp).
    bool toBool() const;
    double toDouble() const;
    // toDouble() truncated: 2^31 and above through their offset from 2^31 with bit 31 set,
    // 2^32 and above 4294967295, negatives the two's complement of their truncation (below
    // -2^31: 2147483648), NaN 2147483648.
    std::uint32_t toUInt32() const;
    // Converts in place to the kind target (callers call it only when the codes differ).
    void changeType(std::uint32_t target);
    // The wide text of any value: a wide text directly, any other on a converted copy.
    void toUnicodeString(zu::vor::WideString& out) const;
    zu::vor::WideString toUnicodeString() const;

    // ---- Serialised form (VarDataSerialize.cpp).
    // OutOfRange (SafeInteger line 125) when a sum overflows.
    std::uint32_t getPayloadSize(bool compact) const;
    // Payload + 8; 0, after a release assertion, when the value needs more than 2^32 - 1 bytes.
    std::uint32_t getSerializedSize(bool compact) const;
    // The length form of size bytes (getSerializedSize). BufferOverflow (no source, line 0)
    // before anything is written when size is below 8, or fewer than size bytes of room remain,
    // or the value does not fit size; pos moves only on success.
    void serialize(std::uint8_t*& pos, std::uint8_t* end, std::uint32_t size, bool compact) const;
    // The element form of size bytes (getSerializedSize - 4), with the same rules.
    void writeElement(std::uint8_t*& pos, std::uint8_t* end, std::uint32_t size, bool compact) const;
    // Grows buffer by the element's size and writes it there; on failure the buffer is as it was.
    void appendTo(zu::vor::AutoBuffer& buffer, bool compact) const;
    // Reads one element. DeserializationError (no source, line 0) for truncated input, unknown
    // codes, counts beyond the input, nesting deeper than k_MaxNesting; pos and out are then
    // unchanged.
    static void readElement(VarData& out, const std::uint8_t*& pos, const std::uint8_t* end, bool compact);
    // One element from data; consumed is the bytes used. DeserializationErrorException with
    // consumed 0 when readElement fails.
    static VarData deserialize(const std::uint8_t* data, std::uint32_t size, std::uint32_t& consumed,
                               bool compact);
    // The same, into result (unchanged on failure).
    static void deserialize(VarData& result, const std::uint8_t* data, std::uint32_t size,
                            std::uint32_t& consumed, bool compact);

private:
    static std::uint64_t DoubleBits(double value) noexcept {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    static double BitsDouble(std::uint64_t bits) noexcept {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Takes over a value object's reference under a code with bit 0x1000.
    void adopt(std::uint32_t typeWord, IVarDataGuts* guts) noexcept;
    template <typename I>
    I* kind() const noexcept {
        return static_cast<I*>(getGuts());
    }
    IVarDataDictionary* dictionary() const;
    // Clones a shared dictionary or sequence.
    void makeUnique();
    // The text of the value by the conversion rules.
    zu::vor::WideString wideText() const;
    zu::vor::NarrowString narrowText() const;

    void writeBody(std::uint8_t*& pos, std::uint8_t* limit, bool compact) const;
    static void readAt(VarData& out, const std::uint8_t*& pos, const std::uint8_t* end, bool compact,
                       std::uint32_t depth);

    std::uint32_t m_type;
    std::uint64_t m_bits;
};

static_assert(sizeof(VarData) == 16, "a variant value is 16 bytes on every build");

// Writes value with "%G" in the C locale into buffer (size bytes), dropping the leading zero of
// a three-digit exponent; the overflow text when writing fails twice. Returns the text's length;
// 0 and nothing written for a null buffer or size 0. format is always 0.
std::int32_t FormatNumber(std::uint32_t format, char* buffer, std::uint32_t size, double value);
// min(size, 16) - 1 asterisks and a terminating zero; nothing for size 0.
void SetOverflow(char* buffer, std::uint32_t size) noexcept;
// The nanosecond count in days: below 2^53 exact, above it cut to its 53 most significant bits,
// then divided by 8.64e13.
double inline_NanosecsToDays(std::uint64_t nanoseconds) noexcept;
