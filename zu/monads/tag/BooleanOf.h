// The truth of a value where a flag is read from a VarData: a bool gives its own value, any
// other value its conversion (a number's first stored byte differs between the builds).
#pragma once

#include "wendo/qystatic/VarData.h"

namespace zu {
namespace monads {
namespace tag {

inline bool BooleanOf(const VarData& value) {
    return value.getTypeCode() == VarData::k_Bool ? value.getBoolValue() : value.toBool();
}

} // namespace tag
} // namespace monads
} // namespace zu
