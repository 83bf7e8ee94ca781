// One entry of a library's class list (MonadLibrary): the class's name and the factory that makes
// a new class object of it. A library may derive its own entries; the library deletes each one
// through the virtual destructor.
#pragma once

#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {
namespace monad {
class IMonadClass;
} // namespace monad

namespace mdf {

class MonadClassDef {
public:
    // Makes a new class object for the entry it is given; the caller ends it with its release().
    using Factory = monad::IMonadClass* (*)(const MonadClassDef& definition);

    MonadClassDef(const zu::vor::WideString& name, Factory factory);
    virtual ~MonadClassDef();

    const zu::vor::WideString& getName() const noexcept { return m_name; }
    Factory getFactory() const noexcept { return m_factory; }
    // The factory's new class object for this entry.
    monad::IMonadClass* newClass() const { return m_factory(*this); }

private:
    zu::vor::WideString m_name;
    Factory m_factory;
};

} // namespace mdf
} // namespace kestro
} // namespace zu
