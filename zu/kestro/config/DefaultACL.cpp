#include "zu/kestro/config/DefaultACL.h"

namespace zu {
namespace kestro {
namespace config {

const security::ACL& GetDefaultACL() {
    static const security::ACL defaultACL(false, true);
    return defaultACL;
}

} // namespace config
} // namespace kestro
} // namespace zu
