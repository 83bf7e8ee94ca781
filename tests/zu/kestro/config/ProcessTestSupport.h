// A configured process for the tree's tests: no save period, empty databases (defaults), data
// logger 0, nothing logged, no settings.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/Node.h"
#include "zu/kestro/config/Process.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/vor/RelTime.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace test {

// A process of the given name and type below parent; the node stays while its body keeps it.
inline Node* ConfigureProcess(Subsystem& subsystem, Node* parent, const char16_t* name,
                              std::uint32_t type = 400) {
    NodeHandle made(new Node(name, &subsystem, parent));
    made->setBody(new Process(made.get(), 0, DatabaseParams(), DatabaseParams(), zu::vor::RelTime(0), 0,
                              false, false, VarData()),
                  type);
    return made.get();
}

} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
