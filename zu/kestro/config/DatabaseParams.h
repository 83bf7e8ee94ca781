// Where a process logs its values or its events: one database's coordinates, three wide texts
// always read and written in this order.
#pragma once

#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {
namespace config {

struct DatabaseParams {
    vor::WideString computer;
    vor::WideString database;
    vor::WideString path;
};

// The folder of the logging database when a process names none: "database" in the system
// directory.
vor::WideString GetDefaultDatabasePath();

} // namespace config
} // namespace kestro
} // namespace zu
