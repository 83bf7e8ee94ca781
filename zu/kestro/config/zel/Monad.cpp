/*
 * Adds to Node what a monad has of its own: a class name, connections, attributes and state. copy
 * and remove are not virtual; each calls Node's version by name, and the dispatcher picks Monad's
 * from the stored kind. Called on a plain Node handle, they would leave the connections out.
 */
#include "zu/kestro/config/zel/Monad.h"

#include "zu/kestro/config/zel/ObjectLists.h"
#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/References.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/WrapperCalls.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {
const char* const k_SourceFile = "zu/kestro/config/zel/Monad";
} // namespace

Monad Monad::create(Configuration& configuration) {
    return Monad(Node::create(configuration, KstMonadID));
}

vor::WideString Monad::getClassName() const {
    return GetString(getInterface(), property::k_MonadClassName);
}

void Monad::setClassName(const vor::WideString& name) {
    SetText(getInterface(), property::k_MonadClassName, name, {k_SourceFile, __LINE__});
}

vor::Vector<Connection> Monad::getConnections() const {
    vor::Vector<Connection> connections;
    GetReferenceArray(getInterface(), KstConnectionID, property::k_MonadConnections, connections);
    return connections;
}

void Monad::setConnections(const vor::Vector<Connection>& connections) {
    _SetReferenceArray(getInterface(), property::k_MonadConnections, connections);
}

VarData Monad::getAttributes() const {
    return GetVarData(getInterface(), property::k_MonadAttributes);
}

void Monad::setAttributes(const VarData& attributes) {
    SetVarData(getInterface(), property::k_MonadAttributes, attributes);
}

VarData Monad::getState() const {
    return GetVarData(getInterface(), property::k_MonadState);
}

void Monad::setState(const VarData& state) {
    SetVarData(getInterface(), property::k_MonadState, state);
}

void Monad::copy(const Monad& source, Configuration& target, Monad& destination) {
    // Works on destination itself through a reference to its base, so the id refreshed there also
    // holds for the steps below.
    Node::copy(source, target, destination);
    destination.setClassName(source.getClassName());
    // The loop does what CopiesOf does and also ties each copy to the new monad before the list is
    // written.
    vor::Vector<Connection> copies;
    for (const Connection& connection : source.getConnections()) {
        Connection copied(copyObject(connection, target));
        copied.setMonad(destination);
        copies.push_back(copied);
    }
    destination.setConnections(copies);
    destination.setAttributes(source.getAttributes());
    destination.setState(source.getState());
}

void Monad::remove() {
    // Node::remove empties this handle, and the connections can be listed only while it still
    // holds the monad.
    RemoveEach(getConnections());
    Node::remove();
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
