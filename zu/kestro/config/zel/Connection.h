// A connection of a monad: two paths and the monad that owns it. Engine thread.
#pragma once

#include "zu/kestro/config/zel/Object.h"
#include "zu/vor/WendoURL.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class Monad;

class Connection : public Object {
public:
    explicit Connection(IzelObject* object) : Object(object) {}
    explicit Connection(const Object& object) : Object(object) {}

    static Connection create(Configuration& configuration);

    // The stored text parsed; the grammar's SyntaxError when it is no valid path.
    vor::WendoURL getFirstURL() const;
    void setFirstURL(const vor::WendoURL& url);
    vor::WendoURL getSecondURL() const;
    void setSecondURL(const vor::WendoURL& url);
    // NotFound when the reference is empty.
    Monad getMonad() const;
    void setMonad(const Monad& monad);

    // The two paths; the copying monad sets the monad reference.
    static void copy(const Connection& source, Configuration& target, Connection& destination);
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
