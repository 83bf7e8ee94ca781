// Test-only: a process body without a process configuration. Product code never includes this.
#pragma once

#include "zu/kestro/config/Process.h"

namespace zu {
namespace kestro {
namespace config {

struct ProcessTestAccess {
    static NodeBody* make() { return new Process(); }
};

} // namespace config
} // namespace kestro
} // namespace zu
