// Attribute sets for tag tests, written as tables: Dict({{Id(10), VarData(2.0)}, ...}) for a set
// keyed by ids, Name(u"OnScan") for a key of a version-1 set; Show gives a value's kind and
// content as a short text, so that a table of expected values prints readably when it fails.
#pragma once

#include "support/TextOf.h"

#include "wendo/qystatic/VarData.h"
#include "zu/vor/FlexData.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

namespace tagtest {

using Entries = std::initializer_list<std::pair<VarData, VarData>>;

inline VarData Dict(Entries entries) {
    VarData d = VarData::makeDictionary();
    for (const auto& e : entries) {
        d.set(e.first, e.second);
    }
    return d;
}

// A key of a version-2 set, and of a version-1 set.
inline VarData Id(std::uint32_t id) {
    return VarData(static_cast<double>(id));
}
inline VarData Name(const char16_t* name) {
    return VarData(name);
}

// "null", "b:true", "d:105", "d3:0" (a double of numeric sub-kind 3), "bits:0xFFFFFFFF",
// "w:text" (wide), "s:text" (narrow), "flex 0x400", or "code 0x...".
inline std::string Show(const VarData& v) {
    char buffer[48];
    switch (v.getTypeCode()) {
    case VarData::k_Null:
        return "null";
    case VarData::k_Bool:
        return v.getBoolValue() ? "b:true" : "b:false";
    case VarData::k_Double:
        if (v.getSubKind() == VarData::k_BitArraySubKind) {
            std::uint32_t bits = 0;
            v.getBitArray(bits);
            std::snprintf(buffer, sizeof buffer, "bits:0x%X", static_cast<unsigned>(bits));
        } else if (v.getSubKind() != 0) {
            std::snprintf(buffer, sizeof buffer, "d%u:%.17g", static_cast<unsigned>(v.getSubKind()),
                          v.getDoubleValue());
        } else {
            std::snprintf(buffer, sizeof buffer, "d:%.17g", v.getDoubleValue());
        }
        return buffer;
    case VarData::k_UnicodeString:
        return "w:" + testsupport::Text(v.toUnicodeString());
    case VarData::k_AnsiString:
        return "s:" + testsupport::Text(v.getAnsiString());
    case VarData::k_FlexData:
        std::snprintf(buffer, sizeof buffer, "flex 0x%X",
                      static_cast<unsigned>(static_cast<std::uint16_t>(v.getFlexData()->getTypeCode())));
        return buffer;
    default:
        std::snprintf(buffer, sizeof buffer, "code 0x%X", static_cast<unsigned>(v.getTypeCode()));
        return buffer;
    }
}

} // namespace tagtest
