// The readers of the serialised wide string and of a Vector (of small elements of their own form)
// over any bytes. A reader that accepts consumes exactly the bytes the value writes back, and
// writes them back unchanged; one that refuses leaves the value and the cursor as they were.
// fuzz max_len: 1024
#include "FuzzCheck.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Serialize.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using fuzzcheck::Require;
namespace vor = zu::vor;
namespace ex = zu::vor::exception;

namespace {

// A two-byte element with the member form that Vector's reader and writer expect.
struct Word {
    std::uint16_t value = 0x5A5A;
    std::uint32_t getSerializedSize() const { return 2; }
    void serialize(std::uint8_t*& cursor, const std::uint8_t* end) const {
        vor::Serialize(value, cursor, end);
    }
    void deserialize(const std::uint8_t*& cursor, const std::uint8_t* end) {
        vor::Deserialize(value, cursor, end);
    }
};

// The sentinels that a refused read must leave in place.
const vor::WideString& Untouched() {
    static const vor::WideString text(u"untouched");
    return text;
}

template <typename Value>
void WritesBack(const Value& value, const std::uint8_t* begin, const std::uint8_t* consumed) {
    const std::uint32_t size = vor::GetSerializedSize(value);
    Require(size == static_cast<std::size_t>(consumed - begin), "the reader consumes the serialised size");
    std::vector<std::uint8_t> out(size + 1, 0xEE);
    std::uint8_t* cursor = out.data();
    vor::Serialize(value, cursor, out.data() + size);
    Require(cursor == out.data() + size, "the writer moves by the serialised size");
    Require(std::equal(begin, consumed, out.data()) && out[size] == 0xEE,
            "what is read writes back the same");
}

void CheckString(const std::uint8_t* begin, const std::uint8_t* end) {
    vor::WideString value = Untouched();
    const std::uint8_t* cursor = begin;
    try {
        vor::Deserialize(value, cursor, end);
    } catch (const ex::DeserializationError&) {
    } catch (const ex::InvalidSequence&) {
    }
    if (cursor == begin) {
        Require(value.compare(Untouched()) == 0, "a refused string leaves the value");
        return;
    }
    WritesBack(value, begin, cursor);
}

void CheckVector(const std::uint8_t* begin, const std::uint8_t* end) {
    vor::Vector<Word> value(3);
    const std::uint8_t* cursor = begin;
    try {
        vor::Deserialize(value, cursor, end);
    } catch (const ex::DeserializationError&) {
    }
    if (cursor == begin) {
        Require(value.size() == 3 && value[0].value == 0x5A5A, "a refused vector leaves the value");
        return;
    }
    WritesBack(value, begin, cursor);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckString(data, data + size);
    CheckVector(data, data + size);
    return 0;
}
