// Byte images written and compared as hexadecimal text ("01 00 00 00"), so a failure shows the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

inline std::string Hex(const std::uint8_t* p, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned>(p[i]));
        text += buf;
    }
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}

inline std::string Hex(const Bytes& b) {
    return Hex(b.data(), b.size());
}

// Upper-case hexadecimal pairs; blanks between them are skipped.
inline Bytes FromHex(const char* hex) {
    Bytes bytes;
    unsigned value = 0;
    int digits = 0;
    for (const char* p = hex; *p != '\0'; ++p) {
        if (*p == ' ') {
            continue;
        }
        value = value * 16 + static_cast<unsigned>(*p <= '9' ? *p - '0' : *p - 'A' + 10);
        if (++digits == 2) {
            bytes.push_back(static_cast<std::uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    return bytes;
}

} // namespace testsupport
