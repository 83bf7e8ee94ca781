// For tests only, never used by product code: a classic environment over runtime objects of the
// test's own, without registering with the runtime.
#pragma once

#include "zu/kestro/plugin/WendoRTServer/ServerPointManager.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

struct ServerPointManagerTestAccess {
    // The environment with its count 1; it takes over one reference to each object given.
    static ServerPointManager* make(CtrlEnvMessages& messages, IWendoCERegistration* registration,
                                    IWendoCEReceiver* receiver) {
        return new ServerPointManager(messages, registration, receiver);
    }
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
