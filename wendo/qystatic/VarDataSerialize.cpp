// The serialised form of a variant value: its size, writer and reader.
#include "wendo/qystatic/VarData.h"

#include "zu/vor/AutoBuffer.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/SafeInteger.h"
#include "zu/vor/Serialize.h"
#include "zu/vor/osdep/DebugOutput.h"

using zu::vor::HasRoom;
using zu::vor::SafeInteger;
using zu::vor::exception::BufferOverflow;
using zu::vor::exception::DeserializationError;
using zu::vor::exception::OutOfRange;

namespace {

// Measures, writes and reads variant values as bytes. An element is a type word and its payload;
// serialize alone puts a length word in front, while appendTo, the members of containers and the
// readers work without one. getPayloadSize and writeBody must agree byte for byte, since the
// computed size becomes the limit of the write. Writing and reading both recurse into cells,
// dictionaries and sequences, and readAt must mirror writeBody's order. The compact flag is not
// stored, so the reader has to be given the one the writer used.
const char k_VarDataSource[] = "wendo/qystatic/vardata";

// The element size of a member: its length form less the length word; a member too large to
// serialise counts as 0 bytes, so its container's write fails.
std::uint32_t MemberSize(const VarData& member, bool compact) {
    // A size that is not 0 is at least 8, so the subtraction cannot wrap. A k_Bool member measures
    // 9 and counts as 5: type word and one byte.
    const std::uint32_t size = member.getSerializedSize(compact);
    return size == 0 ? 0 : size - 4;
}

// T sets the width in the output, so callers name it instead of leaving it to the argument's type.
template <typename T>
void Put(T value, std::uint8_t*& pos, const std::uint8_t* limit) {
    zu::vor::Serialize(value, pos, limit);
}

void PutBytes(const void* data, std::uint32_t n, std::uint8_t*& pos, const std::uint8_t* limit) {
    if (!HasRoom(pos, limit, n)) {
        throw BufferOverflow();
    }
    // With n at 0 data may be null, as for a raw value without bytes, and memcpy must not be given
    // a null pointer even for no bytes.
    if (n != 0) {
        std::memcpy(pos, data, n);
        pos += n;
    }
}

template <typename T>
T Get(const std::uint8_t*& pos, const std::uint8_t* end) {
    T value = 0;
    zu::vor::Deserialize(value, pos, end);
    return value;
}

std::uint8_t GetByte(const std::uint8_t*& pos, const std::uint8_t* end) {
    if (!HasRoom(pos, end, 1)) {
        throw DeserializationError();
    }
    return *pos++;
}

// Room for count items of itemSize bytes each, as a size comparison that cannot overflow.
void NeedItems(std::uint32_t count, std::uint32_t itemSize, const std::uint8_t* pos,
               const std::uint8_t* end) {
    // The first test makes sure end is not before pos; a negative distance would turn into a huge
    // size_t. Dividing then avoids the product: 0x80000000 items of 2 bytes would wrap to 0 in 32
    // bits.
    if (!HasRoom(pos, end, 0) || count > std::size_t(end - pos) / itemSize) {
        throw DeserializationError();
    }
}

} // namespace

// Counts the bytes after the type word. Sums that can grow run in SafeInteger, whose OutOfRange
// getSerializedSize catches. A change to a case here needs the same change in writeBody and
// readAt.
std::uint32_t VarData::getPayloadSize(bool compact) const {
    const std::uint32_t code = getTypeCode();
    switch (code) {
    case k_Bool:
        return 1;
    case k_Double:
    case k_Nanoseconds:
    case k_UInt64:
        return 8;
    case k_Int32:
        return compact ? 4 : 8;
    case k_AnsiString:
    case k_Raw:
        // A count word and the bytes: a text of 3 characters takes 7, or 15 once getSerializedSize
        // has added its two words.
        return (SafeInteger(4) + getSize()).value();
    case k_UnicodeString:
        return (SafeInteger(4) + SafeInteger(getSize()) * SafeInteger(2)).value();
    case k_Cell: {
        SafeInteger size(4);
        if (getGuts() == nullptr) {
            // Without a value object the cell still counts an inner element, that of a default
            // value, after its two 16-bit numbers.
            return (size + MemberSize(VarData(), compact)).value();
        }
        std::uint16_t first = 0;
        std::uint16_t second = 0;
        VarData inner;
        getCell(first, second, inner);
        return (size + MemberSize(inner, compact)).value();
    }
    case k_Dictionary: {
        // The count word is there even when no object is, as writeBody then writes a count of 0.
        SafeInteger size(4);
        if (getGuts() != nullptr) {
            for (DictionaryIterator it = begin(), last = end(); it != last; it.next()) {
                size += MemberSize(*it.key(), compact);
                size += MemberSize(*it.value(), compact);
            }
        }
        return size.value();
    }
    case k_AbsTime:
    case k_RelTime:
        return 16;
    case k_JNVariant:
    case k_FlexData:
        // Without a payload object the code drops to the last return, which matches the null value
        // writeBody puts in its place.
        if (const IVarDataPayload* payload = kind<IVarDataPayload>()) {
            return payload->getPayloadSize();
        }
        break;
    case k_Sequence: {
        SafeInteger size(4);
        if (const IVarDataSequence* sequence = kind<IVarDataSequence>()) {
            const std::uint32_t count = sequence->getCount();
            for (std::uint32_t i = 0; i < count; ++i) {
                size += MemberSize(sequence->get(i), compact);
            }
        }
        return size.value();
    }
    default:
        break;
    }
    // The codes without value, and every code written as code 1.
    return compact ? 0 : 8;
}

std::uint32_t VarData::getSerializedSize(bool compact) const {
    try {
        // The 8 bytes are the length word and the type word.
        return (SafeInteger(getPayloadSize(compact)) + 8).value();
    } catch (const OutOfRange&) {
        zu::vor::osdep::OutputReleaseAssertion(
            "false", "VarData size exceeds 2^32-1 bytes. The value cannot be serialized.", k_VarDataSource,
            1642);
        // 0 marks a value that is too large. serialize refuses it, as it refuses any size below 8.
        return 0;
    }
}

// size should come from getSerializedSize with the same compact flag: the length word states what
// was passed in, while pos ends behind the bytes really written.
void VarData::serialize(std::uint8_t*& pos, std::uint8_t* end, std::uint32_t size, bool compact) const {
    // The length word and a type word at least.
    if (size < 8 || !HasRoom(pos, end, size)) {
        throw BufferOverflow();
    }
    std::uint8_t* cursor = pos;
    // The length word does not count itself: a k_Bool value of size 9 gets 5 here, then 4 bytes of
    // type word and 1 of value.
    Put<std::uint32_t>(size - 4, cursor, end);
    writeElement(cursor, end, size - 4, compact);
    pos = cursor;
}

void VarData::writeElement(std::uint8_t*& pos, std::uint8_t* end, std::uint32_t size, bool compact) const {
    if (!HasRoom(pos, end, size)) {
        throw BufferOverflow();
    }
    // The element may not pass the size it was given, even where the buffer goes on.
    std::uint8_t* const limit = pos + size;
    // A cursor of its own leaves pos unmoved when the write throws, though bytes may already have
    // gone into the buffer.
    std::uint8_t* cursor = pos;
    writeBody(cursor, limit, compact);
    pos = cursor;
}

// Writes the type word and payload, moving pos as it goes. Members follow one another without
// lengths, so the reader finds the end of each only by decoding it.
void VarData::writeBody(std::uint8_t*& pos, std::uint8_t* limit, bool compact) const {
    const std::uint32_t code = getTypeCode();
    std::uint8_t* const start = pos;
    // The whole word goes out, including the bits above the 16-bit code. The reader masks them off
    // to choose its case.
    Put<std::uint32_t>(m_type, pos, limit);
    switch (code) {
    case k_Bool:
        PutBytes(getBoolValue() ? "\1" : "\0", 1, pos, limit);
        return;
    case k_Double:
    case k_Nanoseconds:
    case k_UInt64:
        Put<std::uint64_t>(m_bits, pos, limit);
        return;
    case k_Int32:
        if (compact) {
            Put<std::int32_t>(getInt32Value(), pos, limit);
        } else {
            // Widened with its sign: -1 becomes eight bytes of 0xFF, of which readAt keeps the low
            // four.
            Put<std::int64_t>(getInt32Value(), pos, limit);
        }
        return;
    case k_AnsiString: {
        const IVarDataAnsi* text = kind<IVarDataAnsi>();
        const std::uint32_t n = text != nullptr ? text->getLength() : 0;
        Put<std::uint32_t>(n, pos, limit);
        PutBytes(text != nullptr ? text->getBuffer() : "", n, pos, limit);
        return;
    }
    case k_UnicodeString: {
        const IVarDataUnicode* text = kind<IVarDataUnicode>();
        const std::uint32_t n = text != nullptr ? text->getLength() : 0;
        Put<std::uint32_t>(n, pos, limit);
        // Checked for the whole text at once, because WriteLittleEndian is not told the limit.
        if (!HasRoom(pos, limit, (SafeInteger(n) * SafeInteger(2)).value())) {
            throw BufferOverflow();
        }
        // A missing text object gives n = 0, so the object is used only where it exists.
        const char16_t* units = n != 0 ? text->getBuffer() : nullptr;
        for (std::uint32_t i = 0; i < n; ++i) {
            zu::vor::WriteLittleEndian(2, pos, static_cast<std::uint16_t>(units[i]));
            pos += 2;
        }
        return;
    }
    case k_Raw: {
        const void* data = nullptr;
        std::uint32_t n = 0;
        // A failed getRaw must not leave a length behind, since that length is written and then
        // copied.
        if (!getRaw(data, n)) {
            n = 0;
        }
        Put<std::uint32_t>(n, pos, limit);
        PutBytes(data, n, pos, limit);
        return;
    }
    case k_Cell: {
        std::uint16_t first = 0;
        std::uint16_t second = 0;
        VarData inner;
        getCell(first, second, inner);
        Put<std::uint16_t>(first, pos, limit);
        Put<std::uint16_t>(second, pos, limit);
        inner.writeBody(pos, limit, compact);
        return;
    }
    case k_Dictionary: {
        const IVarDataDictionary* dictionary = kind<IVarDataDictionary>();
        // The count comes before the pairs and tells readAt how many to expect, so it must equal
        // the number of steps of the iterator.
        Put<std::uint32_t>(dictionary != nullptr ? dictionary->getCount() : 0, pos, limit);
        if (dictionary != nullptr) {
            for (DictionaryIterator it = begin(), last = end(); it != last; it.next()) {
                it.key()->writeBody(pos, limit, compact);
                it.value()->writeBody(pos, limit, compact);
            }
        }
        return;
    }
    case k_AbsTime:
    case k_RelTime: {
        // Stays zero when there is no time object, so 16 bytes are written in either case.
        std::uint32_t words[4] = {0, 0, 0, 0};
        if (const IVarDataTime* time = kind<IVarDataTime>()) {
            time->getTime().getWords(words[0], words[1], words[2], words[3]);
        }
        // Least significant word first: the whole 128-bit number little-endian.
        if (!HasRoom(pos, limit, 16)) {
            throw BufferOverflow();
        }
        for (int i = 3; i >= 0; --i) {
            Put<std::uint32_t>(words[i], pos, limit);
        }
        return;
    }
    case k_JNVariant:
    case k_FlexData:
        if (const IVarDataPayload* payload = kind<IVarDataPayload>()) {
            // The payload object writes its own bytes within the limit and reports lack of room by
            // false, which becomes the same exception as elsewhere.
            if (!payload->write(pos, limit)) {
                throw BufferOverflow();
            }
            return;
        }
        break;
    case k_Sequence: {
        const IVarDataSequence* sequence = kind<IVarDataSequence>();
        const std::uint32_t count = sequence != nullptr ? sequence->getCount() : 0;
        Put<std::uint32_t>(count, pos, limit);
        for (std::uint32_t i = 0; i < count; ++i) {
            sequence->get(i).writeBody(pos, limit, compact);
        }
        return;
    }
    case k_Empty:
    case k_Null:
    case k_NoValue8:
    case k_NoValue11:
        if (!compact) {
            Put<std::uint64_t>(m_bits, pos, limit);
        }
        return;
    default:
        break;
    }
    // Any other code: a null value, with the stored bytes unless compact (for a code with a value
    // object they are zero, never its address).
    pos = start;
    // Takes the place of the type word already written, so the value reads back as null. The 8
    // bytes, or none when compact, are what getPayloadSize counts for these codes.
    Put<std::uint32_t>(k_Null, pos, limit);
    if (!compact) {
        Put<std::uint64_t>(getGuts() != nullptr ? 0 : m_bits, pos, limit);
    }
}

void VarData::appendTo(zu::vor::AutoBuffer& buffer, bool compact) const {
    const std::uint32_t serialized = getSerializedSize(compact);
    // Drops the length word: a k_Bool value of 9 bytes adds 5. A value that is too large gives 0,
    // which leaves no room even for the type word.
    const std::uint32_t size = serialized > 4 ? serialized - 4 : serialized;
    const std::uint32_t offset = buffer.size();
    buffer.grow(size);
    try {
        // The address is formed after grow, since growing may move the storage. That is why the
        // old end is kept as an offset.
        std::uint8_t* pos = buffer.data() + offset;
        writeElement(pos, buffer.data() + buffer.size(), size, compact);
    } catch (...) {
        // Takes back the added bytes, so a failed write leaves the buffer at its former length.
        buffer.shrink(size);
        throw;
    }
}

void VarData::readElement(VarData& out, const std::uint8_t*& pos, const std::uint8_t* end, bool compact) {
    readAt(out, pos, end, compact, 0);
}

void VarData::readAt(VarData& out, const std::uint8_t*& pos, const std::uint8_t* end, bool compact,
                     std::uint32_t depth) {
    // The input decides how deep cells, dictionaries and sequences nest, and each level is a
    // further call. The limit keeps the recursion from using up the stack.
    if (depth > k_MaxNesting) {
        throw DeserializationError();
    }
    // Reading goes on with cursor and result. Only after a complete element are pos and out
    // changed, so a failure at any depth leaves both as they were.
    const std::uint8_t* cursor = pos;
    const std::uint32_t typeWord = Get<std::uint32_t>(cursor, end);
    const std::uint32_t code = typeWord & 0xFFFFu;
    VarData result;
    if ((code & k_HasObject) == 0) {
        // Refuses codes above the last plain one; gaps below it end in the default case.
        if (code > k_UInt64) {
            throw DeserializationError();
        }
        switch (code) {
        case k_Empty:
        case k_Null:
        case k_NoValue8:
        case k_NoValue11:
            if (!compact) {
                result.m_bits = Get<std::uint64_t>(cursor, end);
            }
            break;
        case k_Bool:
            // Any byte other than 0 is stored as 1, so true has a single form in m_bits.
            result.m_bits = GetByte(cursor, end) != 0 ? 1u : 0u;
            break;
        case k_Double:
        case k_Nanoseconds:
        case k_UInt64:
            result.m_bits = Get<std::uint64_t>(cursor, end);
            break;
        case k_Int32:
            // The wide form is cut to its low 32 bits, so both forms leave the same bits: -1 gives
            // 0xFFFFFFFF.
            result.m_bits = compact ? Get<std::uint32_t>(cursor, end)
                                    : static_cast<std::uint32_t>(Get<std::uint64_t>(cursor, end));
            break;
        default:
            throw DeserializationError();
        }
        // Plain values keep the whole type word, with the bits above the code.
        result.m_type = typeWord;
    } else {
        switch (code) {
        case k_AnsiString: {
            const std::uint32_t n = Get<std::uint32_t>(cursor, end);
            // Must precede the construction, which takes n bytes straight from the input.
            NeedItems(n, 1, cursor, end);
            VarData text(reinterpret_cast<const char*>(cursor), n);
            cursor += n;
            result.swap(text);
            break;
        }
        case k_UnicodeString: {
            const std::uint32_t n = Get<std::uint32_t>(cursor, end);
            // Also bounds the allocation below: n cannot exceed half the bytes that are left.
            NeedItems(n, 2, cursor, end);
            // Short texts (names, keys) convert on the stack; longer ones in one block.
            constexpr std::uint32_t k_StackUnits = 64;
            zu::vor::WChar stackUnits[k_StackUnits] = {};
            zu::vor::WChar* units = stackUnits;
            // Frees the block when the construction of the text throws, and does nothing for the
            // stack case, where p stays null.
            struct Block {
                zu::vor::WChar* p = nullptr;
                ~Block() { delete[] p; }
            } block;
            if (n > k_StackUnits) {
                block.p = new zu::vor::WChar[n];
                units = block.p;
            }
            for (std::uint32_t i = 0; i < n; ++i) {
                std::uint16_t unit = 0;
                zu::vor::ReadLittleEndian(2, unit, cursor);
                cursor += 2;
                units[i] = static_cast<zu::vor::WChar>(unit);
            }
            VarData text(units, n);
            result.swap(text);
            break;
        }
        case k_Raw: {
            const std::uint32_t n = Get<std::uint32_t>(cursor, end);
            NeedItems(n, 1, cursor, end);
            result.setRaw(cursor, n);
            cursor += n;
            break;
        }
        case k_Cell: {
            const std::uint16_t first = Get<std::uint16_t>(cursor, end);
            const std::uint16_t second = Get<std::uint16_t>(cursor, end);
            VarData inner;
            // The inner element takes the same flag and one more level, and moves cursor behind
            // itself before the cell is made.
            readAt(inner, cursor, end, compact, depth + 1);
            VarData cell(first, second, inner);
            result.swap(cell);
            break;
        }
        case k_Dictionary: {
            VarData dictionary(makeDictionary());
            const std::uint32_t count = Get<std::uint32_t>(cursor, end);
            // A key and a value element take 4 bytes each at least.
            NeedItems(count, 8, cursor, end);
            for (std::uint32_t i = 0; i < count; ++i) {
                VarData key;
                VarData value;
                readAt(key, cursor, end, compact, depth + 1);
                readAt(value, cursor, end, compact, depth + 1);
                dictionary.set(key, value);
            }
            result.swap(dictionary);
            break;
        }
        // Passes over a * b * c bytes and leaves result a default value, so the element is
        // consumed without being kept.
        case k_Skipped: {
            const std::uint64_t a = Get<std::uint32_t>(cursor, end);
            const std::uint64_t b = Get<std::uint32_t>(cursor, end);
            const std::uint64_t c = Get<std::uint32_t>(cursor, end);
            if (!HasRoom(cursor, end, 0)) {
                throw DeserializationError();
            }
            // a * b fits 64 bits; its product with c is compared by division.
            const std::uint64_t rest = static_cast<std::uint64_t>(end - cursor);
            const std::uint64_t ab = a * b;
            // With 20 bytes left, a = 2, b = 3 and c = 4 give ab = 6 against 20 / 4 = 5 and are
            // refused. The division comes first, so ab * c is formed only when it cannot wrap. ab
            // must fit by itself, even when c is 0.
            if (ab > rest || (c != 0 && ab > rest / c) || ab * c > rest) {
                throw DeserializationError();
            }
            cursor += static_cast<std::size_t>(ab * c);
            break;
        }
        case k_AbsTime:
        case k_RelTime: {
            std::uint32_t words[4];
            // Mirrors the writer: the least significant word comes first and goes to the last
            // place.
            for (int i = 3; i >= 0; --i) {
                words[i] = Get<std::uint32_t>(cursor, end);
            }
            // Only the top word is signed, as it carries the sign of the whole number.
            const nZUSS100::tFixedPoint128<64u, true> time(static_cast<std::int32_t>(words[0]), words[1],
                                                           words[2], words[3]);
            VarData made(typeWord, time);
            result.swap(made);
            break;
        }
        case k_JNVariant:
        case k_FlexData: {
            // The casts give both branches one pointer type, which the conditional needs. Both
            // readers get cursor and the end of the input.
            IVarDataGuts* guts = code == k_JNVariant
                                     ? static_cast<IVarDataGuts*>(DeserializeVarDataJNVariant(cursor, end))
                                     : static_cast<IVarDataGuts*>(DeserializeVarDataFlexData(cursor, end));
            if (guts == nullptr) {
                throw DeserializationError();
            }
            // Adopted only after the null test, so the code is never paired with a missing object
            // here.
            result.adopt(code, guts);
            break;
        }
        case k_Sequence: {
            VarData sequence;
            // An empty sequence keeps just this code and no value object; the size and write
            // methods take that as a count of 0.
            sequence.m_type = k_Sequence;
            const std::uint32_t count = Get<std::uint32_t>(cursor, end);
            NeedItems(count, 4, cursor, end);
            if (count != 0) {
                // Sized once: the input holds count elements of 4 bytes at least.
                sequence.adopt(k_Sequence, NewVectorGuts());
                // Setting the last element first brings the sequence to its full length, and the
                // loop then fills the places.
                sequence.kind<IVarDataSequence>()->set(count - 1, VarData());
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                VarData element;
                readAt(element, cursor, end, compact, depth + 1);
                sequence.setElement(i, element);
            }
            result.swap(sequence);
            break;
        }
        default:
            throw DeserializationError();
        }
    }
    // The element is complete, so position and value are handed over together; the former content
    // of out goes away with result.
    pos = cursor;
    out.swap(result);
}

VarData VarData::deserialize(const std::uint8_t* data, std::uint32_t size, std::uint32_t& consumed,
                             bool compact) {
    VarData result;
    deserialize(result, data, size, consumed, compact);
    return result;
}

void VarData::deserialize(VarData& result, const std::uint8_t* data, std::uint32_t size,
                          std::uint32_t& consumed, bool compact) {
    const std::uint8_t* pos = data;
    try {
        VarData value;
        // Starts at the type word, so the length word that serialize writes has to be passed
        // before the call.
        readElement(value, pos, data + size, compact);
        // Bytes behind the element are no error. consumed tells the caller where the next one
        // starts.
        consumed = static_cast<std::uint32_t>(pos - data);
        result.swap(value);
    } catch (const DeserializationError&) {
        consumed = 0;
        throw DeserializationErrorException();
    }
}
