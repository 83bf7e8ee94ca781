// The host's services to one monad: the tree node that holds the monad answers them. What they
// hand out belongs to the engine and the configuration subsystem; the monad keeps none of it
// beyond the host's life, and ends nothing it is given here.
//
// Declaration order is the order of the virtual table slots (now and the destructor of
// ICurrentTime first), which monad libraries built apart rely on.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/ICurrentTime.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>

namespace zu {
namespace vor {
class Interface;
} // namespace vor

namespace kestro {

class IConnect;
class ILoggerConnect;
class IPortFactory;
class IProjectInfo;

namespace config {
class IProcessInfo;
} // namespace config

namespace message {
class IQueueFactory;
} // namespace message

namespace plugin {
class ISecurity;
} // namespace plugin

namespace timer {
class TimerQ;
} // namespace timer

namespace monad {

class IMonadRx : public ICurrentTime {
public:
    // Further host interfaces; the system defines none.
    using InterfaceID = std::uint32_t;

    ~IMonadRx() override = default;

    virtual zu::vor::Interface* getInterface(InterfaceID id) = 0;
    virtual message::IQueueFactory* getQueueFactory() const = 0;
    // The id of the engine's main queue.
    virtual std::uint32_t getQueueID() const = 0;
    virtual timer::TimerQ& getTimerQueue() const = 0;
    // The serial-port factory, or null.
    virtual IPortFactory* getPortFactoryInterface() const = 0;
    // The logger connection of the monad's process.
    virtual ILoggerConnect* getILoggerConnect() = 0;
    virtual plugin::ISecurity* getISecurity() = 0;
    virtual zu::vor::Interface* getAlarmSystemInterface() = 0;
    // Always null.
    virtual IProjectInfo* getIProjectInfo() = 0;
    // The monad's process, or null.
    virtual config::IProcessInfo* getIProcessInfo() = 0;
    // The connection service of the configuration tree.
    virtual IConnect* getIConnect() = 0;
    // The monad's own path.
    virtual zu::vor::WendoURL getURL() = 0;
    // Accepted and ignored.
    virtual void notifyItemChange(const zu::vor::WendoURL& url) = 0;
};

} // namespace monad
} // namespace kestro
} // namespace zu
