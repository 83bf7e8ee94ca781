// The protocol runtime's socket layer for the lifetime of the message thread: started before
// anything the engine builds and cleaned up after all of it. Made and destroyed on the message
// thread.
#pragma once

#include "zu/vor/Guid.h"
#include "zu/vor/Noncopyable.h"

class IWendoClassifieds;

namespace ubo {

// The all-zero identifier; nothing in the module reads it.
extern const zu::vor::Guid EMPTY_SECID;

class WendoManager : private zu::vor::Noncopyable {
public:
    // startSockets: start the socket layer (cleaned up again by the destructor);
    // createClassifieds: create the runtime's classifieds object (released by the destructor).
    // The last two flags have no effect. The runtime's answers are not looked at.
    WendoManager(bool startSockets, bool createClassifieds, bool, bool) noexcept;
    virtual ~WendoManager();

private:
    bool m_socketsStarted;
    IWendoClassifieds* m_classifieds;
};

} // namespace ubo
