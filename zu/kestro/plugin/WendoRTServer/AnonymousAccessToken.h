// The caller a request without a token is judged as: null user and domain ids, no groups,
// address 0. A list that grants a right to every host and has no user entries (the default list)
// still grants it; a list that denies "*" a right denies it here too, so a tokenless request never
// gets more than a client that showed a token.
#pragma once

#include "IAccessToken.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

// One token shared by every caller, counted thread-safely and never freed; asking for it
// allocates nothing.
const security::AccessTokenPtr& AnonymousAccessToken() noexcept;

// token itself, or the anonymous token when it is null.
const security::AccessTokenPtr& TokenOrAnonymous(const security::AccessTokenPtr& token) noexcept;

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
