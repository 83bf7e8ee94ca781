// The process element by which a path names a variable reached through a client plug-in: a
// path below this computer with this element as its process stands for the path behind it.
#pragma once

#include "zu/vor/WChar.h"

namespace zu {
namespace kestro {
namespace plugin {

constexpr zu::vor::WChar k_FakeProcessName[] = u"__HIDDEN_ZU_FAKE_PROCESS__";

} // namespace plugin
} // namespace kestro
} // namespace zu
