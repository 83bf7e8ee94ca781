// The dotted IPv4 text reader over any text. It answers false exactly when the text does not have
// four parts, and then, like a refusal, leaves the address; an accepted text has four parts of
// decimal digits only, each the value of its byte, and the address written back as dotted text
// reads back the same.
// fuzz max_len: 64
#include "FuzzCheck.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/IPAddress.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using fuzzcheck::Require;
namespace vor = zu::vor;
namespace os = zu::vor::osdep;
namespace ex = zu::vor::exception;

namespace {

constexpr std::uint32_t kUntouched = 0xDEADBEEFu;

std::vector<std::string> Parts(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The part's value when it is digits only and at most 255, else -1.
int ByteOf(const std::string& part) {
    if (part.empty())
        return -1;
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > 255)
            return -1;
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> parts = Parts(text);
    std::uint32_t address = kUntouched;
    bool accepted = false;
    try {
        accepted = os::ParseIPv4Text(vor::NarrowString(text.data(), static_cast<std::uint32_t>(text.size())),
                                     address);
    } catch (const ex::UnableToConvert&) {
        Require(address == kUntouched, "a refused text leaves the address");
        Require(parts.size() == 4, "a text of four parts is refused, not answered false");
        return 0;
    }
    if (!accepted) {
        Require(address == kUntouched && parts.size() != 4, "false means not four parts, address untouched");
        return 0;
    }
    Require(parts.size() == 4, "an accepted text has four parts");
    for (int i = 0; i < 4; ++i)
        Require(ByteOf(parts[i]) == static_cast<int>((address >> (24 - 8 * i)) & 0xFFu),
                "each part is the decimal value of its byte");
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFFu,
                  (address >> 8) & 0xFFu, address & 0xFFu);
    std::uint32_t back = 0;
    Require(os::ParseIPv4Text(vor::NarrowString(dotted), back) && back == address,
            "the dotted text of the address reads back the same");
    return 0;
}
