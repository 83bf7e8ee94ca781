// A monad of the configuration tree (for example a tag): a node with its class name, its
// connections, its attributes and its saved state. Engine thread.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/zel/Connection.h"
#include "zu/kestro/config/zel/Node.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class Monad : public Node {
public:
    explicit Monad(IzelObject* object) : Node(object) {}
    explicit Monad(const Object& object) : Node(object) {}

    static Monad create(Configuration& configuration);

    vor::WideString getClassName() const;
    void setClassName(const vor::WideString& name);
    vor::Vector<Connection> getConnections() const;
    void setConnections(const vor::Vector<Connection>& connections);
    VarData getAttributes() const;
    void setAttributes(const VarData& attributes);
    // The cleared value for a monad that was never saved.
    VarData getState() const;
    void setState(const VarData& state);

    // What Node::copy does, then the class name, copies of the connections (each owned by the
    // destination), the attributes and the state.
    static void copy(const Monad& source, Configuration& target, Monad& destination);
    // The connections, then the node with its children.
    void remove();
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
