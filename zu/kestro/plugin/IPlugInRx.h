// The host interfaces that the engine object offers to plug-ins and monads. What they hand out
// belongs to later subsystems and is only declared here.
#pragma once

#include "zu/vor/Interface.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/EventLogger.h"

#include <cstdint>

namespace zu {
namespace kestro {

class IConnect;
class IItemBrowser;

namespace message {
class IQueueFactory;
} // namespace message

namespace timer {
class TimerQ;
} // namespace timer

namespace config {
class IConfiguration;
} // namespace config

namespace plugin {

class IProcess;
class ISecurity;
class INodeObserverFactory;
class INodeObserverFactory2;

class IPlugInRx {
public:
    virtual message::IQueueFactory* getIQueueFactory() = 0;
    // The id of the engine's main queue.
    virtual std::uint32_t getKestroQueueID() = 0;
    virtual IConnect* getIConnect() = 0;
    virtual IItemBrowser* getIItemBrowser() = 0;
    virtual INodeObserverFactory* getNodeObserverFactory() = 0;
    virtual ISecurity* getISecurity() = 0;
    virtual IProcess* getIProcess() = 0;
    // The engine has no alarm system: always null.
    virtual zu::vor::Interface* getAlarmSystemInterface() = 0;
    virtual timer::TimerQ& getTimerQueue() = 0;
    // Failures of the event log never reach the caller.
    virtual void reportSystemEvent(zu::vor::osdep::EventLogger::EventType type,
                                   const zu::vor::WideString& text) = 0;
    virtual ~IPlugInRx() = default;
};

class IPlugInRx2 : public zu::vor::Interface, public IPlugInRx {
public:
    // The entry under the id becomes iface, replacing any earlier one; no reference is taken.
    virtual void registerInterface(zu::vor::Interface* iface, std::uint32_t id) = 0;
    virtual config::IConfiguration* getIConfiguration() = 0;
};

class IPlugInRx3 : public IPlugInRx2 {
public:
    virtual INodeObserverFactory2* getNodeObserverFactory2() = 0;
};

} // namespace plugin
} // namespace kestro
} // namespace zu
