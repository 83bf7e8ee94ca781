// Thrown by the queue factory for an id that names no registered receiver or queue.
#pragma once

#include "zu/kestro/Exception.h"

namespace zu {
namespace kestro {
namespace message {

class InvalidIDException : public zu::kestro::Exception {
public:
    explicit InvalidIDException(const char* file = nullptr, std::uint32_t line = 0) noexcept
        : zu::kestro::Exception(file, line) {}
    const char* what() const noexcept override { return "invalid ID"; }
};

} // namespace message
} // namespace kestro
} // namespace zu
