// The values of the four stream types as short texts, so that wiring tests compare what arrived
// with a table and a failure prints readably: doubles as %g ("nan", "-0"), bools as true/false,
// narrow strings as they are, and variants as their kind and value ("d:1", "b:true", "s:abc",
// "null", "code 0x...").
#pragma once

#include "support/TextOf.h"

#include "wendo/qystatic/VarData.h"
#include "zu/vor/StringBase.h"

#include <cstdio>
#include <string>

namespace testsupport {

inline std::string Show(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

inline std::string Show(bool v) {
    return v ? "true" : "false";
}

inline std::string Show(const zu::vor::NarrowString& v) {
    return Text(v);
}

inline std::string Show(const VarData& v) {
    switch (v.getTypeCode()) {
    case VarData::k_Null:
        return "null";
    case VarData::k_Bool:
        return "b:" + Show(v.getBoolValue());
    case VarData::k_Double:
        return "d:" + Show(v.getDoubleValue());
    case VarData::k_AnsiString:
        return "s:" + Text(v.getAnsiString());
    default: {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "code 0x%X", static_cast<unsigned>(v.getTypeCode()));
        return buffer;
    }
    }
}

} // namespace testsupport
