// The key order of the configuration tree's maps: names that differ only in ASCII case are one
// key; every other character counts by its code unit.
#pragma once

#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {
namespace config {

struct NameLess {
    bool operator()(const zu::vor::WideString& a, const zu::vor::WideString& b) const noexcept {
        return a.lessNoCase(b);
    }
};

} // namespace config
} // namespace kestro
} // namespace zu
