/*
 * Derives the default folder anew on each call by joining a fixed name to the system directory.
 */
#include "zu/kestro/config/DatabaseParams.h"

#include "zu/kestro/EngineSettings.h"
#include "zu/vor/osdep/Path.h"

namespace zu {
namespace kestro {
namespace config {

vor::WideString GetDefaultDatabasePath() {
    return vor::osdep::JoinPath(GetSystemDirectory(), vor::WideString(u"database"));
}

} // namespace config
} // namespace kestro
} // namespace zu
