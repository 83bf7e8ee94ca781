// The engine object: builds every service of the engine in a fixed order and takes them down in
// another, and is the host that plug-ins and monads talk to (plug-in host, node observer factory,
// engine clock and a registry of further interfaces by id).
//
// Construction: queue factory, bounded main queue, timer queue, event logger, the optional
// serial-port module "pvserial" and its port overlord, the configuration subsystem, the plug-ins,
// the start event, the start of the configuration, the queue-state warner. A failing step passes
// on after what was made is taken down; only the event logger's failure is absorbed (the engine
// then reports no events) and a missing serial module or entry is no failure.
//
// Destruction: warner unregistered, the stop event, main queue released (every waiting sender is
// answered with null), the configuration shut down while the plug-ins live (final saves, process
// withdrawals), warner deleted, registry emptied, plug-ins released (they let go of the handles,
// observers and connections they hold), configuration deleted, overlord released, serial module
// unloaded, timer queue, queue factory, event logger.
//
// Threads: built, used and destroyed on the message thread only; no lock. Other threads reach
// the engine through messages on the main queue.
#pragma once

#include "zu/kestro/ICurrentTime.h"
#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/message/Subsystem.h"
#include "zu/kestro/plugin/INodeObserverFactory.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/EventLogger.h"

#include <cstdint>
#include <map>
#include <memory>

namespace zu {
namespace vor {
class WendoURL;
namespace osdep {
class SharedLibrary;
} // namespace osdep
} // namespace vor

namespace kestro {

class IPortOverlord;

namespace config {
class Subsystem;
} // namespace config

namespace message {
class IProcessor;
class IQueueFactory2;
class QueueSizeWarner;
} // namespace message

namespace main {

class PlugInLoader;

class KestroImpl : public plugin::IPlugInRx3,
                   public plugin::INodeObserverFactory2,
                   public ICurrentTime,
                   public IGetInterface {
public:
    KestroImpl();
    KestroImpl(const KestroImpl&) = delete;
    KestroImpl& operator=(const KestroImpl&) = delete;

    // In the order of the object's own table.
    ~KestroImpl() override;
    void registerInterface(zu::vor::Interface* iface, std::uint32_t id) override;
    config::IConfiguration* getIConfiguration() override;
    plugin::INodeObserverFactory2* getNodeObserverFactory2() override;
    message::IQueueFactory* getIQueueFactory() override;
    std::uint32_t getKestroQueueID() override;
    IConnect* getIConnect() override;
    IItemBrowser* getIItemBrowser() override;
    plugin::INodeObserverFactory* getNodeObserverFactory() override;
    plugin::ISecurity* getISecurity() override;
    plugin::IProcess* getIProcess() override;
    zu::vor::Interface* getAlarmSystemInterface() override;
    timer::TimerQ& getTimerQueue() override;
    void reportSystemEvent(zu::vor::osdep::EventLogger::EventType type,
                           const zu::vor::WideString& text) override;
    // 200, 210 and 220: the engine itself; any other id: the registry's entry, or null.
    zu::vor::Interface* getInterface(std::uint32_t id) override;
    // Throw InvalidOperation2 while there is no configuration subsystem.
    config::NodeObserver newNodeObserver(const zu::vor::WendoURL& url,
                                         config::NodeObserverRx& receiver) override;
    config::INodeObserver* newNodeObserver2(const zu::vor::WendoURL& url,
                                            config::NodeObserverRx& receiver) override;
    zu::vor::AbsTime now() override;

    // The main queue, which the message thread processes.
    message::IProcessor* getMainQueue() const noexcept { return m_mainQueue; }

private:
    // Releases the main queue when the timer queue cannot be made.
    static timer::TimerQ makeTimerQueue(message::IProcessor* mainQueue);
    void createEventLogger() noexcept;
    void loadSerialModule();
    message::IQueueFactory2* queueFactory2() const;
    // What a failed construction made, taken down in order (warner to main queue); the message
    // subsystem and the logger go with the members.
    void takeDownAfterFailure() noexcept;
    void shutDownConfiguration() noexcept;
    void deleteConfiguration() noexcept;
    void deletePlugInLoader() noexcept;
    void releasePortOverlord() noexcept;
    void deleteSerialModule() noexcept;

    // Declared first, so that it goes last, after the message subsystem.
    std::unique_ptr<zu::vor::osdep::EventLogger> m_eventLogger;
    message::Subsystem m_messageSubsystem;
    message::IProcessor* m_mainQueue;
    timer::TimerQ m_timerQueue;
    zu::vor::osdep::SharedLibrary* m_serialModule = nullptr;
    IPortOverlord* m_portOverlord = nullptr;
    PlugInLoader* m_plugInLoader = nullptr;
    config::Subsystem* m_configuration = nullptr;
    std::map<std::uint32_t, zu::vor::Interface*> m_registry;
    message::QueueSizeWarner* m_warner = nullptr;
};

} // namespace main
} // namespace kestro
} // namespace zu
