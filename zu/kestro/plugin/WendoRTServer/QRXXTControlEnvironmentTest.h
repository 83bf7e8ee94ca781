// For tests only, never used by product code: an XT environment whose registration is an
// object of the test's own, without loading the library.
#pragma once

#include "zu/kestro/plugin/WendoRTServer/QRXXTControlEnvironment.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

struct QRXXTControlEnvironmentTestAccess {
    static void setRegistration(QRXXTControlEnvironment& environment,
                                const zu::wendoXT::qrxServer::RegistrationPtr& registration) {
        environment.registration = registration;
    }
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
