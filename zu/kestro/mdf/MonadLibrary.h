// A ready-made monad library over a list of class definitions: a library derives from it, adds
// its classes in its constructor, and has its entry function return a new object of it.
//
// The list owns its entries; release() deletes them and then the library, so the host's
// release() of the library ends everything the library made but the class objects, which the
// host has released before.
#pragma once

#include "zu/kestro/mdf/MonadClassDef.h"
#include "zu/kestro/monad/IMonadLibrary.h"
#include "zu/vor/Vector.h"

namespace zu {
namespace kestro {
namespace mdf {

class MonadLibrary : public monad::IMonadLibrary {
public:
    // An empty class list.
    MonadLibrary();

    MonadLibrary(const MonadLibrary&) = delete;
    MonadLibrary& operator=(const MonadLibrary&) = delete;

    // Appends def, which the library owns from then on, and answers true, unless def is null or
    // an entry of the same name (without regard to ASCII case) is there: then answers false and
    // def stays the caller's. When the list cannot grow the exception passes and def stays the
    // caller's.
    bool addClass(MonadClassDef* def);

    // The factory's new object of the first entry whose name equals name without regard to
    // ASCII case; null when there is none.
    monad::IMonadClass* getClass(const zu::vor::WideString& name) override;
    // The entries' names in list order.
    zu::vor::Vector<zu::vor::WideString> getClassNames() override;
    // Deletes every entry, then the library.
    void release() override;

protected:
    // Frees the list's storage only: the entries go in release().
    ~MonadLibrary() override;

private:
    zu::vor::Vector<MonadClassDef*> m_classes;
};

} // namespace mdf
} // namespace kestro
} // namespace zu
