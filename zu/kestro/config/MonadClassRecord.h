// One registered monad class as the configuration subsystem lists it: the name it is registered
// under, the library file it came from and the class's own description. Every field is the
// record's own copy; nothing is shared with the class or its library, so a record outlives both.
#pragma once

#include "zu/kestro/monad/ClassInfo.h"
#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {
namespace config {

struct MonadClassRecord {
    // Spelled as the library's getClassNames spelled it.
    zu::vor::WideString className;
    // The library file's path; "/zu-rt/system/kestrort.out" for the library built into the engine.
    zu::vor::WideString libraryPath;
    zu::kestro::monad::ClassInfo info;
};

} // namespace config
} // namespace kestro
} // namespace zu
