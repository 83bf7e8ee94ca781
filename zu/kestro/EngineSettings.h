// Settings of the engine that the rest of the system asks for.
#pragma once

#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {

// "/c/zu-rt/system": where plug-in modules and monad libraries are searched.
zu::vor::WideString GetSystemDirectory();

} // namespace kestro
} // namespace zu
