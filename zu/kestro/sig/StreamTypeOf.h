// The stream type code of each value type, for the typed nodes that report their value type in
// their connection record.
#pragma once

#include "zu/kestro/sig/StreamDataType.h"
#include "zu/vor/StringBase.h"

class VarData;

namespace zu {
namespace kestro {
namespace sig {

template <typename T>
struct StreamTypeOf;

template <>
struct StreamTypeOf<::VarData> {
    static constexpr StreamDataType value = k_StreamVarData;
};

template <>
struct StreamTypeOf<double> {
    static constexpr StreamDataType value = k_StreamDouble;
};

template <>
struct StreamTypeOf<bool> {
    static constexpr StreamDataType value = k_StreamBool;
};

template <>
struct StreamTypeOf<zu::vor::NarrowString> {
    static constexpr StreamDataType value = k_StreamString;
};

} // namespace sig
} // namespace kestro
} // namespace zu
