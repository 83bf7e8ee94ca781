/*
 * Keeps the two paths of a connection as text and its monad as a reference, all in one storage
 * object. The path getters parse the stored text on each call and the setters write the text of
 * the URL they are given. Setting the monad is a separate step that copy leaves to its caller.
 */
#include "zu/kestro/config/zel/Connection.h"

#include "zu/kestro/config/zel/Monad.h"
#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/References.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/WrapperCalls.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {
const char* const k_SourceFile = "zu/kestro/config/zel/Connection";
} // namespace

Connection Connection::create(Configuration& configuration) {
    return Connection(Object::create(configuration, KstConnectionID));
}

vor::WendoURL Connection::getFirstURL() const {
    return vor::WendoURL(GetString(getInterface(), property::k_ConnectionFirstPath));
}

void Connection::setFirstURL(const vor::WendoURL& url) {
    SetText(getInterface(), property::k_ConnectionFirstPath, url.getText(), {k_SourceFile, __LINE__});
}

vor::WendoURL Connection::getSecondURL() const {
    return vor::WendoURL(GetString(getInterface(), property::k_ConnectionSecondPath));
}

void Connection::setSecondURL(const vor::WendoURL& url) {
    SetText(getInterface(), property::k_ConnectionSecondPath, url.getText(), {k_SourceFile, __LINE__});
}

Monad Connection::getMonad() const {
    return _GetReference<Monad>(getInterface(), property::k_ConnectionMonad);
}

void Connection::setMonad(const Monad& monad) {
    SetReference(getInterface(), property::k_ConnectionMonad, monad, {k_SourceFile, __LINE__});
}

// Each path passes through a WendoURL, so source text that does not parse throws here. By then
// refreshID has run, and if only the second path is bad, the first is already written.
void Connection::copy(const Connection& source, Configuration&, Connection& destination) {
    destination.refreshID();
    destination.setFirstURL(source.getFirstURL());
    destination.setSecondURL(source.getSecondURL());
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
