#include "zu/vor/osdep/SerializeUtf16.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Serialize.h"

#include <cstddef>
#include <functional>
#include <limits>

namespace zu {
namespace vor {
namespace osdep {

void SerializeUtf16(const WideString& text, std::uint8_t*& out, const std::uint8_t* outEnd) {
    const std::uint32_t units = text.size();
    // Counted in 64 bits: twice a unit count need not fit a 32-bit size.
    const std::uint64_t bytes = std::uint64_t(units) * 2;
    if (bytes > std::numeric_limits<std::size_t>::max() || !HasRoom(out, outEnd, std::size_t(bytes))) {
        throw exception::BufferOverflow();
    }
    std::uint8_t* p = out;
    for (std::uint32_t i = 0; i < units; ++i) {
        const std::uint32_t unit = text[i];
        *p++ = static_cast<std::uint8_t>(unit);
        *p++ = static_cast<std::uint8_t>(unit >> 8);
    }
    out = p;
}

void DeserializeUtf16(WideString& text, const std::uint8_t* begin, const std::uint8_t* end) {
    // A reversed range would otherwise give a count near the whole address space.
    if (std::less<const std::uint8_t*>()(end, begin)) {
        throw exception::DeserializationError(k_SerializeUtf16SourceFile, k_DeserializeUtf16Line);
    }
    const std::size_t units = std::size_t(end - begin) / 2;
    if (units > 0xFFFFFFFEu) {
        throw exception::DeserializationError(k_SerializeUtf16SourceFile, k_DeserializeUtf16Line);
    }
    WideString result(static_cast<std::uint32_t>(units), WChar(0));
    for (std::size_t i = 0; i < units; ++i) {
        result[static_cast<std::uint32_t>(i)] =
            static_cast<WChar>(std::uint32_t(begin[2 * i]) | (std::uint32_t(begin[2 * i + 1]) << 8));
    }
    text.swap(result);
}

} // namespace osdep
} // namespace vor
} // namespace zu
