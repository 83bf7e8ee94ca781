// The monad library built into the engine: one class, "Tag". The engine's monad registry calls
// its entry directly; a module file named after the engine ("kestrort.mnd") finds the same entry
// through the global symbol table.
#pragma once

#include "zu/kestro/mdf/MonadLibrary.h"
#include "zu/kestro/monad/IMonadLibrary.h"

namespace zu {
namespace monads {
namespace tag {

class MonadLibrary : public zu::kestro::mdf::MonadLibrary {
public:
    // The class list with "Tag", whose factory makes a new TagMonadClass at every call.
    MonadLibrary();

protected:
    ~MonadLibrary() override = default;
};

} // namespace tag
} // namespace monads
} // namespace zu

// The entry of the built-in library: a new MonadLibrary, the caller's to release. Nothing is
// thrown: a failure to make it is reported and answered with null, a library without classes.
extern "C" zu::kestro::monad::IMonadLibrary* zu_monads_tag_NewMonadLibrary();
