// The value library: the reference-counted value objects ("guts") behind the variant value's
// texts, raw bytes, cells, dictionaries, sequences, times, JN variants and FlexData values, and
// the factories and readers that make them.
//
// A value object is called through numbered slots; each interface below declares the slots the
// variant value calls, in slot order (slots it never calls are left out). Every factory and
// reader returns an object holding one reference, which the caller owns. Reference counts are
// atomic: values ride in messages between threads. Any thread may use a value object as long as
// one thread at a time changes it (the variant value clones a shared dictionary or sequence
// before it changes it).
//
// What the value library decides for itself:
// - Truth (slot 3) and number (slot 4). A text's number is its whole text read as a number in
//   the C locale, as "%G" writes one (sign, digits with an optional point, an optional exponent;
//   or INF, INFINITY, NAN in any case), with ASCII blanks around it allowed; any other text is
//   0.0. Its truth is "on" or "true" in any letter case, or a number other than 0 (a NaN
//   counts). A time's number is its seconds and its truth is a number other than 0. A FlexData
//   value's number is its toDouble() and its truth a number other than 0. Raw bytes, cells,
//   dictionaries, sequences and JN variants are false and 0.0.
// - Order (slot 5, and the order of dictionary keys): a total order of the library's own. First
//   the type code (the low 16 bits of the type word), then the value: bool, code 13 and the
//   codes without value by their stored word, doubles by their bit pattern as an unsigned
//   64-bit number (so NaN keys are ordinary keys), codes 4 and 17 as unsigned 64-bit numbers;
//   texts unit by unit, raw bytes byte by byte (a shorter prefix first, a value without value
//   object as the empty one); cells by their two numbers, then the inner value; times as signed
//   128-bit numbers; sequences and dictionaries member by member, then by count; FlexData and JN
//   values by their serialised bytes.
// - A dictionary holds its entries sorted by that order and finds keys by binary search;
//   lookup of a missing key answers a static empty (null) value; operator[] of a missing key
//   enters it with a null value.
// - A dictionary's text (slot 15): "{" then the entries in order as key text "=" value text,
//   separated by ", ", then "}" (the texts as the variant value's own text rules give them); an
//   empty dictionary gives "{}".
// - NewVarDataFlexDataFromVarData: a code-17 value gives an unsigned 64-bit FlexData, a FlexData
//   value a copy of its FlexData, anything else a signed 64-bit FlexData of its toDouble()
//   truncated toward zero, saturated at the 64-bit limits, NaN giving 0. The FlexData's slot 11
//   (flatten) gives code 17 for the type code 0x401 and a double of toDouble() for the other
//   scalar codes; a code without a number reports failure.
// - Serialised payloads. JN variant (0x1012): a 4-byte little-endian byte count n, then the n
//   bytes. FlexData (0x1013): the FlexData's buffer as it stands (4-byte total, descriptor,
//   value). Its reader takes only one-word scalar descriptors: the total must cover 4 bytes and
//   the descriptor, getDescriptorSize must give 2 and the total must equal 6 plus the even
//   value size that getValueSize gives, all checked before anything is built.
//   Both readers return null and leave the cursor where it was when the input is malformed or
//   too short; on success they advance it past the payload.
#pragma once

#include <cstdint>

class VarData;
namespace zu {
namespace vor {
class FlexData;
class AbsTime;
} // namespace vor
} // namespace zu
namespace nZUSS100 {
template <unsigned FractionBits, bool Signed>
class tFixedPoint128;
} // namespace nZUSS100

// The 16-byte interface identifier, fields as numbers.
struct VarDataIID {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

bool operator==(const VarDataIID& a, const VarDataIID& b) noexcept;

extern const VarDataIID IID_IVarDataAnsi;
extern const VarDataIID IID_IVarDataUnicode;
extern const VarDataIID IID_IVarDataSequence;
extern const VarDataIID IID_IVarDataRaw;
extern const VarDataIID IID_IVarDataCell;
extern const VarDataIID IID_IVarDataFlexData2;

// Results of queryInterface.
constexpr std::int32_t k_VarDataOK = 0;
constexpr std::int32_t k_VarDataNoInterface = static_cast<std::int32_t>(0x80004002u);

// Slots 0-5, common to every value object.
class IVarDataGuts {
public:
    // 0: a successful query (status 0 or more) adds a reference that the caller releases.
    virtual std::int32_t queryInterface(const VarDataIID& iid, void** out) = 0;
    // 1, 2: release returns the remaining count; the object is gone when it is 0.
    virtual std::uint32_t addRef() = 0;
    virtual std::uint32_t release() = 0;
    // 3, 4
    virtual bool toBool() const = 0;
    virtual double toDouble() const = 0;
    // 5: negative, 0 or positive; other is an object of the same type code.
    virtual std::int32_t compare(const IVarDataGuts* other) const = 0;

protected:
    ~IVarDataGuts() = default;
};

// Narrow text (0x1005).
class IVarDataAnsi : public IVarDataGuts {
public:
    // 6, 7: the characters (terminated, valid as long as the object) and their count.
    virtual const char* getBuffer() const = 0;
    virtual std::uint32_t getLength() const = 0;

protected:
    ~IVarDataAnsi() = default;
};

// Wide text (0x1006), UTF-16 units.
class IVarDataUnicode : public IVarDataGuts {
public:
    virtual const char16_t* getBuffer() const = 0;
    virtual std::uint32_t getLength() const = 0;

protected:
    ~IVarDataUnicode() = default;
};

// Raw bytes (0x1009).
class IVarDataRaw : public IVarDataGuts {
public:
    // 6: the bytes (valid as long as the object) and their count; true.
    virtual bool getRaw(const void*& data, std::uint32_t& size) const = 0;

protected:
    ~IVarDataRaw() = default;
};

// Cell (0x100A): two unsigned 16-bit numbers and an inner value.
class IVarDataCell : public IVarDataGuts {
public:
    // 6: fills all three; the inner value is a copy.
    virtual void getCell(std::uint16_t& first, std::uint16_t& second, VarData& inner) const = 0;

protected:
    ~IVarDataCell() = default;
};

// The iterator object of a dictionary. It keeps its dictionary alive while it exists.
class IVarDataDictionaryIterator {
public:
    // 0: destroys the iterator.
    virtual void destroy() = 0;
    // 3, 4: the current entry; null at the end.
    virtual const VarData* value() const = 0;
    virtual const VarData* key() const = 0;
    // 6: advances; nothing at the end.
    virtual void next() = 0;
    // 8: same dictionary and position.
    virtual bool equals(const IVarDataDictionaryIterator* other) const = 0;

protected:
    ~IVarDataDictionaryIterator() = default;
};

// Dictionary (0x100C). owner is the variant value that holds the dictionary.
class IVarDataDictionary : public IVarDataGuts {
public:
    // 6: enters or replaces the entry (copies of both).
    virtual void set(const VarData& key, const VarData& value) = 0;
    // 7: the stored value, or a static null value when the key is missing.
    virtual const VarData* lookup(const VarData& key) const = 0;
    // 8: the stored value for change; a missing key is entered with a null value.
    virtual VarData* at(const VarData& key) = 0;
    // 9, 10, 11: new iterator objects (at the first entry, at the end, at the key or the end).
    virtual IVarDataDictionaryIterator* begin(const VarData* owner) = 0;
    virtual IVarDataDictionaryIterator* end(const VarData* owner) = 0;
    virtual IVarDataDictionaryIterator* find(const VarData& key, const VarData* owner) = 0;
    // 13
    virtual bool contains(const VarData& key) const = 0;
    // 14: a new dictionary with copies of the entries, count 1.
    virtual IVarDataDictionary* clone() const = 0;
    // 15: the text, NUL-terminated, allocated with malloc: the caller frees it with free.
    virtual char16_t* newText() const = 0;
    // 16
    virtual std::uint32_t getCount() const = 0;

protected:
    ~IVarDataDictionary() = default;
};

// Sequence (0x3007).
class IVarDataSequence : public IVarDataGuts {
public:
    // 6: a copy of the element; a null value beyond the end.
    virtual VarData get(std::uint32_t index) const = 0;
    // 7: stores a copy; the sequence grows with null values to hold the index.
    virtual void set(std::uint32_t index, const VarData& value) = 0;
    // 8, 9
    virtual std::uint32_t getCount() const = 0;
    virtual IVarDataSequence* clone() const = 0;

protected:
    ~IVarDataSequence() = default;
};

// Absolute (0x100F) and relative (0x1010) times.
class IVarDataTime : public IVarDataGuts {
public:
    // 6, 8
    virtual zu::vor::AbsTime getAbsTime() const = 0;
    virtual nZUSS100::tFixedPoint128<64u, true> getTime() const = 0;

protected:
    ~IVarDataTime() = default;
};

// Values with a serialised form of the library's own: JN variants (0x1012) and FlexData values
// (0x1013).
class IVarDataPayload : public IVarDataGuts {
public:
    // 6: the held FlexData; null for a JN variant.
    virtual zu::vor::FlexData* getFlexData() = 0;
    // 7, 8: the payload's size; write checks the room first (false and nothing written when it is
    // too small), else writes the payload and advances pos (true).
    virtual std::uint32_t getPayloadSize() const = 0;
    virtual bool write(std::uint8_t*& pos, std::uint8_t* end) const = 0;

protected:
    ~IVarDataPayload() = default;
};

// Asked of a FlexData value (0x1013).
class IVarDataFlexData2 : public IVarDataPayload {
public:
    // 11: the value as a native variant value; ok tells whether it could be given.
    virtual void flatten(VarData& result, bool& ok) const = 0;

protected:
    ~IVarDataFlexData2() = default;
};

// ---- Factories. Texts, raw bytes and lengths are never empty or null (the variant value keeps
// its empty values without a value object). std::bad_alloc when memory runs out.

IVarDataAnsi* NewAnsiGuts(const char* text);
IVarDataUnicode* NewUnicodeGuts(const char16_t* text);
IVarDataAnsi* NewAnsiGutsLen(const char* text, std::uint32_t length);
IVarDataUnicode* NewUnicodeGutsLen(const char16_t* text, std::uint32_t length);
IVarDataRaw* NewRawGuts(const void* data, std::uint32_t size);
IVarDataCell* NewCellGuts(std::uint16_t first, std::uint16_t second, const VarData* inner);
IVarDataSequence* NewVectorGuts();
IVarDataDictionary* NewVarDataDictionary();
IVarDataTime* NewVarDataSSTimeValue(const nZUSS100::tFixedPoint128<64u, true>* time);
IVarDataFlexData2* NewVarDataFlexData(const zu::vor::FlexData* flexData);
IVarDataFlexData2* NewVarDataFlexDataFromVarData(const VarData* value);

// ---- Readers of the serialised payloads (see above): null for malformed input.
IVarDataPayload* DeserializeVarDataJNVariant(const std::uint8_t*& pos, const std::uint8_t* end);
IVarDataFlexData2* DeserializeVarDataFlexData(const std::uint8_t*& pos, const std::uint8_t* end);
