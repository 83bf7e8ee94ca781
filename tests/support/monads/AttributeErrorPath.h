// The path of an AttributeError as "Outer/Scaling/RawMax", so that a table of cases states the
// expected path in one text.
#pragma once

#include "support/TextOf.h"

#include "zu/kestro/monad/AttributeError.h"

#include <cstdint>
#include <string>

namespace tagtest {

inline std::string PathOf(const zu::kestro::monad::AttributeError& error) {
    std::string path;
    for (std::uint32_t i = 0; i < error.path.size(); ++i) {
        path += (i == 0 ? "" : "/") + testsupport::Text(error.path[i]);
    }
    return path;
}

} // namespace tagtest
