/*
 * Gives the object wrappers typed store calls that turn a CzelException into the converted
 * exception at a position the caller passes in. The single-value calls run through one template
 * that holds the try block. The database calls are made up of three text calls, one for each part
 * of the record.
 */
#include "zu/kestro/config/zel/WrapperCalls.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/ZELException.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {
// Runs the call and returns whatever it returns, void included. ThrowConverted must not return,
// since no value follows the catch. Exceptions of other types pass through unchanged.
template <class Call>
auto Converted(At at, Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const CzelException& e) {
        ThrowConverted(e, at.file, at.line);
    }
}
} // namespace

void SetText(const ObjectHolder& object, std::uint32_t prop, const vor::WideString& text, At at) {
    Converted(at, [&] { return checked::SetString(object.get(), prop, text.c_str()); });
}

std::uint32_t GetNumber(const ObjectHolder& object, std::uint32_t prop, At at) {
    return Converted(at, [&] { return checked::GetU32(object.get(), prop); });
}

void SetNumber(const ObjectHolder& object, std::uint32_t prop, std::uint32_t value, At at) {
    Converted(at, [&] { return checked::SetU32(object.get(), prop, value); });
}

double GetDouble(const ObjectHolder& object, std::uint32_t prop, At at) {
    return Converted(at, [&] { return checked::GetF64(object.get(), prop); });
}

void SetDouble(const ObjectHolder& object, std::uint32_t prop, double value, At at) {
    Converted(at, [&] { return checked::SetF64(object.get(), prop, value); });
}

void SetReference(const ObjectHolder& object, std::uint32_t prop, const Object& target, At at) {
    Converted(at, [&] { return checked::SetReference(object.get(), prop, target.getInterface().get()); });
}

DatabaseParams GetDatabase(const ObjectHolder& object, const DatabaseProperties& props) {
    // All three texts are read before the record is filled, then swapped in rather than copied.
    // The property order is computer, database, path, and SetDatabase has to keep the same one.
    vor::WideString computer = GetString(object, props[0]);
    vor::WideString database = GetString(object, props[1]);
    vor::WideString path = GetString(object, props[2]);
    DatabaseParams value;
    value.computer.swap(computer);
    value.database.swap(database);
    value.path.swap(path);
    return value;
}

void SetDatabase(const ObjectHolder& object, const DatabaseProperties& props, const DatabaseParams& value,
                 At at) {
    // The three writes share one position, and a failure leaves the earlier texts already written.
    SetText(object, props[0], value.computer, at);
    SetText(object, props[1], value.database, at);
    SetText(object, props[2], value.path, at);
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
