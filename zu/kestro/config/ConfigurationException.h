// The configuration subsystem's own error: a message and a 32-bit status. Its error code is
// always 42; whatcode() answers the status. Storage errors derive from it and answer their
// status as error code.
#pragma once

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {

class ConfigurationException : public vor::exception::Exception {
public:
    ConfigurationException(const vor::NarrowString& message, std::uint32_t code, const char* file = nullptr,
                           std::uint32_t line = 0);
    ~ConfigurationException() override = default;

    const char* what() const noexcept override { return message.c_str(); }
    std::int32_t getErrorCode() const noexcept override { return 42; }
    virtual std::uint32_t whatcode() const noexcept { return code; }

    vor::NarrowString message;
    std::uint32_t code;
};

} // namespace config
} // namespace kestro
} // namespace zu
