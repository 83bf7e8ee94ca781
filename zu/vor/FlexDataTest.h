// Test-only access to FlexData's internals; product code never includes this header.
#pragma once

#include "zu/vor/FlexData.h"

#include <cstdint>

namespace zu {
namespace vor {

// Forwards to FlexData's private layout functions, which accept it as a friend, so tests can drive
// single steps of a type change without the setters.
struct FlexDataTestAccess {
    static void setType(FlexData& f, std::int16_t code, std::uint32_t& valueSize) {
        f.setType(code, valueSize);
    }
    static void resize(FlexData& f, std::uint32_t& descriptorSize, std::uint32_t& valueSize, bool keep) {
        f.resize(descriptorSize, valueSize, keep);
    }
    // If the block moves, typePos() and valuePos() keep pointing into the old one.
    static void resizeBuffer(FlexData& f, std::uint32_t& size) { f.resizeBuffer(size); }
    static void grow(FlexData& f, std::int64_t delta) { f.grow(delta); }
    static void zeroRange(FlexData& f, std::uint8_t* p, std::uint32_t length) { f.zeroRange(p, length); }
    static void release(FlexData& f) { f.release(); }
    // Writable, unlike bufferBegin(); a later growth of the buffer can invalidate it.
    static std::uint8_t* begin(FlexData& f) { return f.m_begin; }
};

} // namespace vor
} // namespace zu
