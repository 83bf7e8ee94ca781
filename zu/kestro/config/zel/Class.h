// The engine's announcement of a monad class it offers: the name it is registered under, the
// library that provides it and the class's own class information. Engine thread, inside the
// shared lock when classes are registered.
#pragma once

#include "zu/kestro/config/zel/Object.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class Class : public Object {
public:
    explicit Class(IzelObject* object) : Object(object) {}
    explicit Class(const Object& object) : Object(object) {}

    static Class create(Configuration& configuration);

    vor::WideString getName() const;
    void setName(const vor::WideString& name);
    vor::WideString getLibraryPath() const;
    void setLibraryPath(const vor::WideString& path);
    vor::WideString getInfoName() const;
    void setInfoName(const vor::WideString& name);
    vor::Vector<vor::WideString> getInfoStrings() const;
    void setInfoStrings(const vor::Vector<vor::WideString>& texts);
    std::uint32_t getInfoNumber() const;
    void setInfoNumber(std::uint32_t number);

    // The name, the texts, the information name, the number and the library path.
    static void copy(const Class& source, Configuration& target, Class& destination);
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
