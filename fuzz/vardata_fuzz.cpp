// The variant value's reader over any bytes, compact and not (the first byte's low bit). The
// reader normalises, so what it accepts is not expected back; but its written form b2 is a fixed
// point: b2 reads back, consuming all of it, to a value that compares equal and writes b2 again.
// A refused read leaves the value and the cursor. Every value read, members included, gives its
// text and its serialised size.
// fuzz max_len: 4096
#include "FuzzCheck.h"
#include "wendo/qystatic/VarData.h"
#include "wendo/qystatic/VarDataExceptions.h"
#include "zu/vor/ExceptionBase.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using fuzzcheck::Require;
namespace ex = zu::vor::exception;

namespace {

std::vector<std::uint8_t> Written(const VarData& value, bool compact) {
    const std::uint32_t size = value.getSerializedSize(compact);
    Require(size >= 8, "a value read has a serialised size");
    std::vector<std::uint8_t> out(size);
    std::uint8_t* pos = out.data();
    value.writeElement(pos, out.data() + out.size(), size - 4, compact);
    Require(pos == out.data() + size - 4, "the element form is the serialised size less the length word");
    out.resize(size - 4);
    return out;
}

// The text and size of the value and of every member, at most depth containers down.
void Walk(const VarData& value, bool compact, std::uint32_t depth) {
    Require(depth <= VarData::k_MaxNesting + 1, "the reader nests no deeper than it accepts");
    try {
        (void)value.toUnicodeString();
    } catch (const TypeErrorException&) {
    } catch (const ex::Exception&) {
    }
    Require(value.getSerializedSize(compact) >= 8, "every value read has a serialised size");
    const std::uint32_t code = value.getTypeCode();
    if (code == VarData::k_Sequence) {
        for (std::uint32_t i = 0; i < value.getSize(); ++i)
            Walk(value.getElement(i), compact, depth + 1);
    } else if (code == VarData::k_Dictionary) {
        for (auto it = value.begin(), end = value.end(); it != end; it.next()) {
            Walk(*it.key(), compact, depth + 1);
            Walk(*it.value(), compact, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const bool compact = (data[0] & 1) != 0;
    const std::uint8_t* begin = data + 1;
    const std::uint8_t* end = data + size;

    VarData value(true);
    const std::uint8_t* pos = begin;
    try {
        VarData::readElement(value, pos, end, compact);
    } catch (const ex::DeserializationError&) {
        Require(pos == begin && value.getTypeCode() == VarData::k_Bool && value.toBool(),
                "a refused read leaves the value and the cursor");
        return 0;
    }
    Require(pos > begin && pos <= end, "an accepted read consumes bytes of the input");
    Walk(value, compact, 0);

    const std::vector<std::uint8_t> b2 = Written(value, compact);
    VarData again;
    const std::uint8_t* pos2 = b2.data();
    VarData::readElement(again, pos2, b2.data() + b2.size(), compact);
    Require(pos2 == b2.data() + b2.size(), "the written form reads back whole");
    Require(again.compare(value) == 0, "the written form reads back to an equal value");
    Require(Written(again, compact) == b2, "the written form is a fixed point");

    // The whole-buffer reader agrees with the element reader.
    std::uint32_t consumed = 0;
    const VarData whole =
        VarData::deserialize(begin, static_cast<std::uint32_t>(end - begin), consumed, compact);
    Require(consumed == static_cast<std::size_t>(pos - begin) && whole.compare(value) == 0,
            "the whole-buffer reader reads the same element");
    return 0;
}
