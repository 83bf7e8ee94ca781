// The store calls that the object wrappers make themselves (texts, numbers, references and the
// three texts of a database record), each converting a failed call at the wrapper's own file
// and line. The typed readers and writers convert at their own.
#pragma once

#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/zel/Object.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

// Where a wrapper's call is converted.
struct At {
    const char* file;
    std::uint32_t line;
};

void SetText(const ObjectHolder& object, std::uint32_t prop, const vor::WideString& text, At at);
std::uint32_t GetNumber(const ObjectHolder& object, std::uint32_t prop, At at);
void SetNumber(const ObjectHolder& object, std::uint32_t prop, std::uint32_t value, At at);
double GetDouble(const ObjectHolder& object, std::uint32_t prop, At at);
void SetDouble(const ObjectHolder& object, std::uint32_t prop, double value, At at);
void SetReference(const ObjectHolder& object, std::uint32_t prop, const Object& target, At at);

// The three properties of a database record, in field order.
using DatabaseProperties = std::uint32_t[3];
DatabaseParams GetDatabase(const ObjectHolder& object, const DatabaseProperties& props);
void SetDatabase(const ObjectHolder& object, const DatabaseProperties& props, const DatabaseParams& value,
                 At at);

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
