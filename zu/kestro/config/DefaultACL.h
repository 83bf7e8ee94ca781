// The default access-control list: no ACEs, the host entry "*" with full access,
// denyUnresolvedHosts false. It grants every right to every caller.
#pragma once

#include "zu/security/ACL.h"

namespace zu {
namespace kestro {
namespace config {

// One shared list, built on the first call and destroyed at module unload; callers only read it.
const security::ACL& GetDefaultACL();

} // namespace config
} // namespace kestro
} // namespace zu
