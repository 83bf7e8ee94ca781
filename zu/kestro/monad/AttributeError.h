// Where and why an attribute set failed a validator. A validator that answers false fills both;
// one that answers true may leave them as they were.
#pragma once

#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

namespace zu {
namespace kestro {
namespace monad {

struct AttributeError {
    // The member names from the root of the attribute set down to the failing attribute.
    zu::vor::Vector<zu::vor::WideString> path;
    zu::vor::WideString message;
};

} // namespace monad
} // namespace kestro
} // namespace zu
