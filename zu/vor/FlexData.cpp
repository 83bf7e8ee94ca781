/*
 * Builds and changes a FlexData's single buffer and reads the number back out of it. A setter
 * whose type differs from the stored one goes through setType, resize and resizeBuffer, which fix
 * the layout and zero the value, before it writes the number; with a matching type it writes
 * straight to the value. The three position pointers point into the block that m_begin owns, so
 * code that may reallocate must derive them again from the new start.
 */
#include "zu/vor/FlexData.h"

#include "zu/vor/DLLAlloced.h"
#include "zu/vor/Exception.h"
#include "zu/vor/FlexDataConversion.h"
#include "zu/vor/NumericCast.h"
#include "zu/vor/SafeInteger.h"
#include "zu/vor/fd.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

namespace zu {
namespace vor {

namespace {
constexpr std::uint32_t k_OutsideBufferLine = 467;
constexpr std::uint32_t k_TotalWordSize = 4;
constexpr std::uint32_t k_OneWordDescriptor = 2;

[[noreturn]] void FailOutsideBuffer() {
    throw exception::SyntaxError(static_cast<const WChar*>(nullptr), flexconversion::k_File,
                                 k_OutsideBufferLine);
}
} // namespace

// Delegating first makes all fields null, which the setter relies on: getTypeCode then gives 0, so
// the first store builds the layout.
FlexData::FlexData(std::uint64_t value) : FlexData() {
    setUInt64(value);
}

FlexData::FlexData(std::int64_t value) : FlexData() {
    setInt64(value);
}

// An object shrunk from 14 used bytes to 10 still has 14 allocated; its copy allocates only 10.
FlexData::FlexData(const FlexData& other) : FlexData() {
    if (other.m_begin == nullptr) {
        return;
    }
    // The used part carries the whole layout; what lies beyond it in other's allocation is unused.
    // The copy still reaches the end of the value, so that its positions lie inside its own block.
    const std::uint32_t allocated = std::uint32_t(other.m_end - other.m_begin);
    std::uint32_t used = 0;
    fd::readElement(used, other.m_begin, other.m_end);
    const std::uint64_t valueEnd = std::uint64_t(other.m_valuePos - other.m_begin) + other.m_valueSize;
    used = std::uint32_t(std::min<std::uint64_t>(allocated, std::max<std::uint64_t>(used, valueEnd)));
    // If this allocation throws, the destructor still runs, because the delegated constructor has
    // finished; m_begin is still null, so nothing is freed.
    m_begin = static_cast<std::uint8_t*>(DLLAlloced::allocate(used));
    std::memcpy(m_begin, other.m_begin, used);
    m_end = m_begin + used;
    m_typePos = m_begin + (other.m_typePos - other.m_begin);
    m_valuePos = m_begin + (other.m_valuePos - other.m_begin);
    m_valueSize = other.m_valueSize;
}

// The copy is made before any field changes, so a failed allocation leaves this object as it was.
// After the swaps the local holds the old buffer and frees it on leaving the block.
FlexData& FlexData::operator=(const FlexData& other) {
    if (this != &other) {
        FlexData copy(other);
        std::swap(m_begin, copy.m_begin);
        std::swap(m_end, copy.m_end);
        std::swap(m_valuePos, copy.m_valuePos);
        std::swap(m_typePos, copy.m_typePos);
        std::swap(m_valueSize, copy.m_valueSize);
    }
    return *this;
}

FlexData::~FlexData() {
    release();
}

std::int16_t FlexData::getTypeCode() const {
    if (m_begin == nullptr) {
        return 0;
    }
    std::int16_t code = 0;
    fd::readElement(code, m_typePos, m_end);
    return code;
}

// On the empty object the code is 0, which readAs rejects before it touches the null value
// position.
double FlexData::toDouble() const {
    return readAs<double>(getTypeCode(), m_valuePos, m_end);
}

void FlexData::setUInt64(std::uint64_t value) {
    if (getTypeCode() != fd::k_UInt64) {
        // Zero asks setType for the type's own scalar size.
        std::uint32_t size = 0;
        setType(fd::k_UInt64, size);
    }
    fd::writeElement(value, m_valuePos, m_end);
}

void FlexData::setInt64(std::int64_t value) {
    if (getTypeCode() != fd::k_Int64) {
        std::uint32_t size = 0;
        setType(fd::k_Int64, size);
    }
    fd::writeElement(value, m_valuePos, m_end);
}

// The code is written last because resize still reads the old descriptor to find its size, and
// because only resize makes m_typePos valid on an empty object.
void FlexData::setType(std::int16_t code, std::uint32_t& valueSize) {
    const std::uint32_t scalarSize = fd::getScalarSize(code);
    if (valueSize == 0) {
        valueSize = scalarSize;
    }
    std::uint32_t descriptorSize = k_OneWordDescriptor;
    std::uint32_t size = valueSize;
    resize(descriptorSize, size, true);
    fd::writeElement(code, m_typePos, m_end);
}

// Forgets the buffer without freeing it; release frees it first, and the null pointer left behind
// makes a second release harmless.
void FlexData::reset() noexcept {
    m_begin = nullptr;
    m_end = nullptr;
    m_valuePos = nullptr;
    m_typePos = nullptr;
    m_valueSize = 0;
}

void FlexData::release() noexcept {
    if (m_begin != nullptr) {
        DLLAlloced::deallocate(m_begin);
    }
    reset();
}

void FlexData::resize(std::uint32_t& descriptorSize, std::uint32_t& valueSize, bool keep) {
    // Adding 1 to this size would wrap to 0, and the rounding below would then give an empty
    // value.
    if (valueSize == 0xFFFFFFFFu) {
        throw exception::OutOfRange(fd::k_File, fd::line::k_OddValueSize);
    }
    // Rounds up to even: 7 becomes 8, and 8 stays 8.
    valueSize = (valueSize + 1u) & ~1u;
    // What keep preserves is the block and its layout, not the number: the value is zeroed on this
    // path too. Going from an 8-byte to a 4-byte value with the same descriptor size gives a delta
    // of -4, so the total drops from 14 to 10 while the allocation stays at 14.
    if (m_valuePos != nullptr && keep) {
        const std::uint32_t old = fd::getDescriptorSize(m_typePos, m_end);
        const std::int64_t descriptorDelta = std::int64_t(descriptorSize) - old;
        const std::int64_t valueDelta = std::int64_t(valueSize) - m_valueSize;
        grow(descriptorDelta + valueDelta);
        m_valuePos = fd::movePosition(m_valuePos, m_begin, m_end, descriptorDelta);
        m_valueSize = fd::addDelta(m_valueSize, valueDelta);
        zeroRange(m_valuePos, m_valueSize);
        return;
    }
    std::uint32_t total = (SafeInteger(descriptorSize) + SafeInteger(valueSize)).value();
    // For a 64-bit number: 2 + 8 + 4 = 14.
    total = (SafeInteger(total) + SafeInteger(k_TotalWordSize)).value();
    resizeBuffer(total);
    m_typePos = m_begin + k_TotalWordSize;
    m_valuePos = m_typePos + descriptorSize;
    m_valueSize = valueSize;
    zeroRange(m_valuePos, m_valueSize);
}

// May move the block and leaves m_typePos and m_valuePos as they were, so callers set them
// afterwards. m_end changes only when the allocation does, while the total word is rewritten even
// if the block was already large enough.
void FlexData::resizeBuffer(std::uint32_t& size) {
    if (m_begin == nullptr) {
        m_begin = static_cast<std::uint8_t*>(DLLAlloced::allocate(size));
        m_end = m_begin + size;
    } else if (std::uint32_t(m_end - m_begin) < size) {
        // A failed reallocation throws and leaves the old block in place.
        m_begin = static_cast<std::uint8_t*>(DLLAlloced::reallocate(m_begin, size));
        m_end = m_begin + size;
    }
    if (m_begin != nullptr) {
        fd::writeElement(size, m_begin, m_end);
    }
}

void FlexData::grow(std::int64_t delta) {
    // Switching between the signed and unsigned 64-bit types ends here, as their sizes are equal,
    // and the block is reused.
    if (delta == 0) {
        return;
    }
    // Taken as offsets before resizeBuffer, since the old pointers mean nothing once the block has
    // moved.
    const std::ptrdiff_t valueOffset = m_valuePos - m_begin;
    const std::ptrdiff_t typeOffset = m_typePos - m_begin;
    std::uint32_t current = 0;
    if (m_begin != nullptr) {
        fd::readElement(current, m_begin, m_end);
    }
    // current is below 2^32, so only a delta near the 64-bit limit could overflow the sum.
    if (delta > std::numeric_limits<std::int64_t>::max() - std::int64_t(current)) {
        throw exception::OutOfRange(numericcast::k_SourceFile, numericcast::k_TooLargeLine);
    }
    std::uint32_t size = NumericCast<std::uint32_t>(std::int64_t(current) + delta);
    resizeBuffer(size);
    m_valuePos = m_begin + valueOffset;
    m_typePos = m_begin + typeOffset;
}

void FlexData::checkInBuffer(const std::uint8_t* p) const {
    // std::less orders any two pointers, whereas the built-in < gives no specified result for
    // pointers into different blocks. The start itself is refused, as the total word lies there;
    // the end is accepted, which allows an empty range.
    const std::less<const std::uint8_t*> before;
    if (m_begin == nullptr || !before(m_begin, p) || before(m_end, p)) {
        FailOutsideBuffer();
    }
}

void FlexData::zeroRange(std::uint8_t* p, std::uint32_t length) {
    checkInBuffer(p);
    // The far end is checked by size, so that no position beyond the buffer is formed.
    if (length > std::uint32_t(m_end - p)) {
        FailOutsideBuffer();
    }
    std::memset(p, 0, length);
}

} // namespace vor
} // namespace zu
