// The security service: the client user and the alarm user, and the followers told when they
// change.
//
// Declaration order is the order of the virtual table slots: plug-ins built apart call through
// it.
//
// Threads: the message thread only.
#pragma once

#include "zu/security/ICredentials.h"
#include "zu/vor/Interface.h"

namespace zu {
namespace kestro {
namespace plugin {

class ISecurityRx;

// The authentication library of the service; the engine has none and the handle stays null.
using AuthLibraryHandle = const void*;

class ISecurity {
public:
    // A second subscription of the same follower changes nothing; none is called here.
    virtual void subscribe(ISecurityRx* receiver) = 0;
    // A counted copy, null when none is held.
    virtual zu::security::CredentialsPtr getClientUser() = 0;
    virtual zu::security::CredentialsPtr getAlarmUser() = 0;
    // An unknown follower changes nothing.
    virtual void unsubscribe(ISecurityRx* receiver) = 0;

protected:
    ~ISecurity() = default;
};

class ISecurity2 : public zu::vor::Interface, public ISecurity {
public:
    ~ISecurity2() override = default;
    // Credentials the same as the held ones change nothing and tell nobody; others replace them
    // and every follower is told, in pointer order.
    virtual void setClientUser(const zu::security::CredentialsPtr& user) = 0;
    virtual void setAlarmUser(const zu::security::CredentialsPtr& user) = 0;
    virtual const AuthLibraryHandle& getAuthLibrary() const = 0;
};

} // namespace plugin
} // namespace kestro
} // namespace zu
