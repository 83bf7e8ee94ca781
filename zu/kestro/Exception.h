// The root of the engine's own exceptions, below the common library's family.
#pragma once

#include "zu/vor/ExceptionBase.h"

namespace zu {
namespace kestro {

class Exception : public zu::vor::exception::Exception {
public:
    explicit Exception(const char* file = nullptr, std::uint32_t line = 0) noexcept
        : zu::vor::exception::Exception(file, line) {}
};

} // namespace kestro
} // namespace zu
