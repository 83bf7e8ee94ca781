// Settings of the engine that the rest of the system asks for.
#pragma once

#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace kestro {

// "/c/zu-rt/system": where plug-in modules and monad libraries are searched.
zu::vor::WideString GetSystemDirectory();

// The main queue's greatest size, from MessageQueueUpperBound in section "ZFV" of the system INI
// file, read at each call (the engine calls it once, while it is built): missing or not an
// integer 10000000, 0 unbounded (-1), any other value below 100 gives 100.
std::int32_t GetMessageQueueUpperBound();

// The fractions of the bound at which the queue-state warner is told "close to overflow" (above
// the high one) and "normal" again (below high minus low).
double GetQueueHighFraction();
double GetQueueLowFraction();

} // namespace kestro
} // namespace zu
