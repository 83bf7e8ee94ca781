// A monad library as its entry function hands it to the host: a set of named monad classes.
// Class names are compared without regard to ASCII case.
//
// Declaration order is the order of the virtual table slots, which monad libraries built apart
// rely on. A library object is ended by its release(), after the host has released every class
// object it got from it; the destructor is not public.
//
// Threads: the message thread only.
#pragma once

#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

namespace zu {
namespace kestro {
namespace monad {

class IMonadClass;

class IMonadLibrary {
public:
    // A new class object of the class of that name, or null when the library has none; the
    // caller ends it with its release(). Every call gives a new object.
    virtual IMonadClass* getClass(const zu::vor::WideString& name) = 0;
    virtual zu::vor::Vector<zu::vor::WideString> getClassNames() = 0;
    virtual void release() = 0;

protected:
    virtual ~IMonadLibrary() = default;
};

} // namespace monad
} // namespace kestro
} // namespace zu
