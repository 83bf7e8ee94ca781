/*
 * Turns a storage status into an exception whose text shows it in hexadecimal. The two throwing
 * functions first build the exception with text and code, then throw a copy that also carries file
 * and line.
 */
#include "zu/kestro/config/zel/ZELException.h"

#include <cstdio>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {

// The status as "%0x" prints it: lower-case digits, no leading zeros.
vor::NarrowString Hex(const char* before, std::int32_t status, const char* after) {
    char text[16];
    // Made unsigned first, so that a negative status prints as its 32 bits: -1 gives ffffffff,
    // eight digits, which fit the 16 bytes with the closing null.
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(static_cast<std::uint32_t>(status)));
    return vor::NarrowString(before) + vor::NarrowString(text) + vor::NarrowString(after);
}

} // namespace

ZELException::ZELException(const CzelException& caught)
    : ConfigurationException(Hex("A CzelException was encountered (0x", caught.status, ")"),
                             static_cast<std::uint32_t>(caught.status)) {}

ZELException::ZELException(const char* message, std::int32_t status)
    : ConfigurationException(vor::NarrowString(message) + Hex(": 0x", status, ""),
                             static_cast<std::uint32_t>(status)) {}

// Text and status come from the copy constructor it delegates to; only the place is overwritten
// afterwards.
ZELException::ZELException(const ZELException& other, const char* file, std::uint32_t line)
    : ZELException(other) {
    this->file = file;
    this->line = line;
}

void ThrowStatus(const char* message, std::int32_t status, const char* file, std::uint32_t line) {
    throw ZELException(ZELException(message, status), file, line);
}

void ThrowConverted(const CzelException& caught, const char* file, std::uint32_t line) {
    throw ZELException(ZELException(caught), file, line);
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
