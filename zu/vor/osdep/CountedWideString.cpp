/*
 * Copies a zero-terminated wide text into one new block: it measures the text, sizes the block
 * with checked arithmetic, then writes count, units and terminator.
 */
#include "zu/vor/osdep/CountedWideString.h"

#include "zu/vor/DLLAlloced.h"
#include "zu/vor/NumericCast.h"
#include "zu/vor/SafeInteger.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace zu {
namespace vor {
namespace osdep {

WChar* AllocCountedWideString(const WChar* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const std::uint32_t n = NumericCast<std::uint32_t>(std::char_traits<WChar>::length(text));
    // For "abc" n is 3 and the size (3 + 1) * 2 + 4 = 12 bytes; an overflow throws before anything
    // is allocated.
    const std::uint32_t bytes =
        ((SafeInteger(n) + 1u) * SafeInteger(2u) + SafeInteger(std::uint32_t(k_CountedWideStringHeader)))
            .value();
    void* block = DLLAlloced::allocate(bytes);
    // The block comes from malloc, so it is aligned for the count.
    *static_cast<std::uint32_t*>(block) = n;
    WChar* units = reinterpret_cast<WChar*>(static_cast<std::uint8_t*>(block) + k_CountedWideStringHeader);
    if (n != 0) {
        std::memcpy(units, text, std::size_t(n) * sizeof(WChar));
    }
    units[n] = 0;
    return units;
}

} // namespace osdep
} // namespace vor
} // namespace zu
