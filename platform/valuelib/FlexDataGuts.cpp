// The value library's FlexData values: a copy of a FlexData, its serialised payload (the buffer
// as it stands) and its reader, the conversion from a variant value and back.
#include "ValueLibInternal.h"

#include "wendo/qystatic/VarData.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/FlexData.h"
#include "zu/vor/FlexDataConversion.h"
#include "zu/vor/fd.h"

#include <cstring>

using valuelib::Counted;
using valuelib::OrderRanges;
using zu::vor::FlexData;

namespace {

// The type codes as the descriptor word holds them, low byte first: the bytes 01 04 read as 0x401.
constexpr std::int16_t k_SignedCode = 0x400;
constexpr std::int16_t k_UnsignedCode = 0x401;

// Put together byte by byte, so the input needs no alignment and the host's byte order does not
// matter. The caller makes sure that four bytes are there.
std::uint32_t ReadWord32(const std::uint8_t* p) noexcept {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= std::uint32_t(p[i]) << (8 * i);
    }
    return value;
}

std::uint64_t ReadWord64(const std::uint8_t* p) noexcept {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value |= std::uint64_t(p[i]) << (8 * i);
    }
    return value;
}

// The used part of the buffer: its total word, 0 without a buffer.
std::uint32_t UsedSize(const FlexData& flex) noexcept {
    const std::uint8_t* begin = flex.bufferBegin();
    if (begin == nullptr || flex.bufferEnd() - begin < 4) {
        return 0;
    }
    return ReadWord32(begin);
}

class FlexDataGuts final : public Counted<IVarDataFlexData2> {
public:
    explicit FlexDataGuts(const FlexData& flex) : m_flex(flex) {}
    FlexData* getFlexData() override { return &m_flex; }
    // An empty FlexData writes its total as 0 and nothing else.
    std::uint32_t getPayloadSize() const override {
        const std::uint32_t used = UsedSize(m_flex);
        return used == 0 ? 4 : used;
    }
    bool write(std::uint8_t*& pos, std::uint8_t* end) const override {
        const std::uint32_t used = UsedSize(m_flex);
        // Must agree with getPayloadSize, since a caller may size its buffer from that.
        const std::uint32_t size = used == 0 ? 4 : used;
        // The order of the pointers is checked first, because a negative distance would turn into
        // a huge size_t and pass. On failure neither the output nor pos has changed.
        if (end < pos || std::size_t(end - pos) < size) {
            return false;
        }
        if (used == 0) {
            std::memset(pos, 0, 4);
        } else {
            std::memcpy(pos, m_flex.bufferBegin(), used);
        }
        pos += size;
        return true;
    }
    void flatten(VarData& result, bool& ok) const override {
        ok = false;
        // Read straight from the value bytes, since a double holds only 53 bits: 2^53 + 1 would
        // come back as 2^53.
        if (m_flex.getTypeCode() == k_UnsignedCode && m_flex.valueSize() >= 8) {
            result.setUInt64(ReadWord64(m_flex.valuePos()));
            ok = true;
            return;
        }
        try {
            result.setDouble(m_flex.toDouble());
            ok = true;
        } catch (const zu::vor::exception::Exception&) {
            // A type without a number (the empty FlexData): no native value.
        }
    }
    bool toBool() const override { return toDouble() != 0.0; }
    double toDouble() const override {
        try {
            return m_flex.toDouble();
        } catch (const zu::vor::exception::Exception&) {
            // A FlexData without a number counts as 0, which also makes toBool false.
            return 0.0;
        }
    }
    std::int32_t compare(const IVarDataGuts* other) const override {
        // The cast needs another FlexDataGuts. Order compares the type codes before it calls here.
        // The result follows the stored bytes, not the numeric values.
        const FlexData& o = static_cast<const FlexDataGuts*>(other)->m_flex;
        return OrderRanges(m_flex.bufferBegin(), UsedSize(m_flex), o.bufferBegin(), UsedSize(o));
    }

private:
    const VarDataIID& interfaceId() const noexcept override { return IID_IVarDataFlexData2; }

    FlexData m_flex;
};

} // namespace

IVarDataFlexData2* NewVarDataFlexData(const FlexData* flexData) {
    return new FlexDataGuts(*flexData);
}

// An unsigned 64-bit value is taken over exactly and a FlexData is copied; other types go by their
// double value, which is cut to a signed 64-bit integer.
IVarDataFlexData2* NewVarDataFlexDataFromVarData(const VarData* value) {
    switch (value->getTypeCode()) {
    case VarData::k_UInt64:
        return new FlexDataGuts(FlexData(value->getUInt64Value()));
    case VarData::k_FlexData:
        // A FlexData value without an object behind it becomes the empty FlexData.
        if (const FlexData* flex = value->getFlexData()) {
            return new FlexDataGuts(*flex);
        }
        return new FlexDataGuts(FlexData());
    default:
        return new FlexDataGuts(
            FlexData(zu::vor::flexconversion::SaturatingTruncate<std::int64_t>(value->toDouble())));
    }
}

// Returns nullptr for input it cannot read and leaves pos where it was; pos moves past the value
// only on success.
IVarDataFlexData2* DeserializeVarDataFlexData(const std::uint8_t*& pos, const std::uint8_t* end) {
    if (end < pos || end - pos < 4) {
        return nullptr;
    }
    const std::uint32_t total = ReadWord32(pos);
    if (total == 0) {
        // The form that write gives an empty FlexData: four zero bytes and no descriptor.
        pos += 4;
        return new FlexDataGuts(FlexData());
    }
    // The total word and a one-word descriptor, inside the input.
    if (total < 6 || std::size_t(end - pos) < total) {
        return nullptr;
    }
    const std::uint8_t* descriptor = pos + 4;
    const std::uint8_t* last = pos + total;
    try {
        // Only the two-byte descriptor is taken, as the offsets below (value at byte 6) are fixed
        // for it.
        if (zu::vor::fd::getDescriptorSize(descriptor, last) != 2) {
            return nullptr;
        }
        const std::uint32_t valueSize = zu::vor::fd::getValueSize(descriptor, descriptor + 2, last);
        // Values are padded to an even length: 7 bytes take 8, and 8 stay 8. The subtraction below
        // cannot wrap, because total is at least 6 here.
        const std::uint32_t evenSize = valueSize + (valueSize & 1u);
        if (valueSize == 0 || total - 6 != evenSize) {
            return nullptr;
        }
    } catch (const zu::vor::exception::Exception&) {
        return nullptr;
    }
    // Only the two 64-bit integer types can be rebuilt through FlexData's own operations.
    const std::int16_t code = static_cast<std::int16_t>(descriptor[0] | (descriptor[1] << 8));
    // Guarded so that a short value is not read past its end. A 64-bit integer makes a total of
    // 14: 4 for the total word, 2 for the descriptor and 8 for the value.
    const std::uint64_t number = total - 6 >= 8 ? ReadWord64(descriptor + 2) : 0;
    FlexDataGuts* guts = nullptr;
    if (code == k_UnsignedCode && total == 14) {
        guts = new FlexDataGuts(FlexData(number));
    } else if (code == k_SignedCode && total == 14) {
        guts = new FlexDataGuts(FlexData(static_cast<std::int64_t>(number)));
    } else {
        return nullptr;
    }
    // Moved last, so that an exception while building the object leaves the reader's position
    // unchanged.
    pos += total;
    return guts;
}
