/*
 * Hands file and line to the base class and keeps its own copy of the message beside the status.
 */
#include "zu/kestro/config/ConfigurationException.h"

namespace zu {
namespace kestro {
namespace config {

ConfigurationException::ConfigurationException(const vor::NarrowString& message, std::uint32_t code,
                                               const char* file, std::uint32_t line)
    : Exception(file, line), message(message), code(code) {}

} // namespace config
} // namespace kestro
} // namespace zu
