// A follower of the security service's users: told each time the client user or the alarm
// user is replaced by different credentials.
//
// Declaration order is the order of the virtual table slots: followers are plug-ins built apart.
#pragma once

#include "zu/security/ICredentials.h"

namespace zu {
namespace kestro {
namespace plugin {

class ISecurityRx {
public:
    virtual void clientUserChanged(const zu::security::CredentialsPtr& user) = 0;
    virtual void alarmUserChanged(const zu::security::CredentialsPtr& user) = 0;

protected:
    ~ISecurityRx() = default;
};

} // namespace plugin
} // namespace kestro
} // namespace zu
