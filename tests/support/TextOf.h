// Narrow and wide strings as std::string for comparisons in tests: wide units beyond ASCII are
// shown as \uXXXX, so a failure prints readably.
#pragma once

#include "zu/vor/StringBase.h"

#include <cstdio>
#include <string>

namespace testsupport {

inline std::string Text(const zu::vor::NarrowString& s) {
    return std::string(s.c_str(), s.size());
}

inline std::string Text(const zu::vor::WideString& s) {
    std::string text;
    for (std::uint32_t i = 0; i < s.size(); ++i) {
        const unsigned unit = s[i];
        if (unit >= 0x20 && unit < 0x7F) {
            text.push_back(static_cast<char>(unit));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unit);
            text += buf;
        }
    }
    return text;
}

} // namespace testsupport
