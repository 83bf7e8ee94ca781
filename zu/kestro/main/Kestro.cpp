/*
 * Brings the engine's services up one after the other, hands them to plug-ins while they stand,
 * and takes them down again. The constructor, the destructor and takeDownAfterFailure share a set
 * of raw pointers in which null means not built yet or already gone, so the small teardown helpers
 * work at whatever stage construction stopped. The getters return the same pointers, so a caller
 * can get null early and late in the engine's life. Requests for node observers go through
 * Configuration(), which throws rather than pass a null on.
 */
#include "zu/kestro/main/Kestro.h"

#include "zu/kestro/EngineSettings.h"
#include "zu/kestro/IPortOverlord.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/main/PlugInLoader.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/IQueueFactory.h"
#include "zu/kestro/message/QueueSizeWarner.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/osdep/OSException.h"
#include "zu/vor/osdep/SharedLibrary.h"

#include <exception>

namespace zu {
namespace kestro {
namespace main {

namespace {

using zu::vor::WideString;
using zu::vor::osdep::EventLogger;

const char k_SourceFile[] = "zu/kestro/main/Kestro";
constexpr std::uint32_t k_EventLoggerFailureLine = 153;
constexpr std::uint32_t k_SystemEventFailureLine = 300;
// Where a teardown step that must not stop the others reports what it threw.
constexpr std::uint32_t k_TeardownLine = 400;

// The serial-port module's entry: the engine's host interface and the selector 10.
using GetPortOverlordFunction = IPortOverlord* (*)(plugin::IPlugInRx* host, std::uint32_t selector);
constexpr std::uint32_t k_PortOverlordSelector = 10;

} // namespace

// Runs inside the member initializer list, before the constructor's try block is entered. A throw
// here never reaches takeDownAfterFailure, and the raw queue pointer has no destructor of its own,
// so the queue must be released on the spot.
timer::TimerQ KestroImpl::makeTimerQueue(message::IProcessor* mainQueue) {
    try {
        return timer::TimerQ::create(message::Subsystem::getQueueFactory(), mainQueue->getID(),
                                     zu::vor::RelTime(0.01), 0, nullptr);
    } catch (...) {
        mainQueue->release();
        throw;
    }
}

// Members are initialized in the order the class declares them, and the list depends on it: the
// message subsystem is made before its factory is asked for the main queue, and the timer queue
// needs that queue's ID.
KestroImpl::KestroImpl()
    : m_eventLogger(), m_messageSubsystem(),
      m_mainQueue(message::Subsystem::getQueueFactory()->newQueue(true, GetMessageQueueUpperBound())),
      m_timerQueue(makeTimerQueue(m_mainQueue)) {
    // The destructor does not run for an object whose constructor throws, so the handler takes
    // down by hand what the raw pointers hold. Each result goes straight into its field for that
    // purpose.
    try {
        createEventLogger();
        loadSerialModule();
        // Needs loadSerialModule() to have run, since the overlord is passed by its present value;
        // it is null when the module or its entry is missing.
        m_configuration = new config::Subsystem(static_cast<plugin::IPlugInRx*>(this), m_portOverlord);
        m_plugInLoader = new PlugInLoader(this);
        reportSystemEvent(EventLogger::Information, WideString(u"ZU Fervane started.\n"));
        // Comes after the loader is built because the configuration is loaded with its help.
        m_configuration->loadConfiguration(m_plugInLoader);
        m_warner = new message::QueueSizeWarner(this);
        if (message::IQueueFactory2* factory2 = queueFactory2()) {
            factory2->registerStateReceiver(m_mainQueue->getID(), *m_warner, GetQueueHighFraction(),
                                            GetQueueLowFraction());
        }
    } catch (...) {
        takeDownAfterFailure();
        throw;
    }
}

KestroImpl::~KestroImpl() {
    // Must come first: it needs the main queue's ID and the warner, and both are gone a few steps
    // later. The wrapper keeps a failure here from stopping the rest of the teardown.
    ReportingFailures(k_SourceFile, k_TeardownLine, [this] {
        if (message::IQueueFactory2* factory2 = queueFactory2()) {
            factory2->unregisterStateReceiver(m_mainQueue->getID(), *m_warner);
        }
    });
    reportSystemEvent(EventLogger::Information, WideString(u"ZU Fervane stopped."));
    // First, so that a sender waiting on another thread is answered before anything it may
    // reach goes away.
    m_mainQueue->release();
    m_mainQueue = nullptr;
    // The tree comes down while the plug-ins live: final saves, process withdrawals.
    shutDownConfiguration();
    delete m_warner;
    m_warner = nullptr;
    // The registry holds plain pointers and owns nothing; emptying it makes getInterface() answer
    // null for registered ids before the plug-ins are deleted.
    m_registry.clear();
    // The plug-ins let go of what they hold of the tree, which still stands.
    deletePlugInLoader();
    deleteConfiguration();
    releasePortOverlord();
    // The overlord was handed out by this module's entry function, so it has to be released before
    // the module is unloaded.
    deleteSerialModule();
    m_timerQueue.release();
    // The message subsystem and then the event logger go with the members.
}

// Fields of steps that were not reached are still null and are skipped. The warner needs no
// unregistering, because its registration is the constructor's last step. Unlike in the
// destructor, the main queue goes last, after the timer queue that was made with its ID.
void KestroImpl::takeDownAfterFailure() noexcept {
    delete m_warner;
    m_warner = nullptr;
    m_registry.clear();
    shutDownConfiguration();
    deletePlugInLoader();
    deleteConfiguration();
    releasePortOverlord();
    deleteSerialModule();
    m_timerQueue.release();
    m_mainQueue->release();
    m_mainQueue = nullptr;
}

void KestroImpl::shutDownConfiguration() noexcept {
    if (m_configuration != nullptr) {
        m_configuration->shutdown();
    }
}

void KestroImpl::deleteConfiguration() noexcept {
    config::Subsystem* configuration = m_configuration;
    // Cleared before the delete, so that a call coming back into the engine meanwhile gets null
    // from getIConfiguration() or InvalidOperation2 from newNodeObserver(), not a half-destroyed
    // object.
    m_configuration = nullptr;
    delete configuration; // never throws: it reports its own failures
}

void KestroImpl::deletePlugInLoader() noexcept {
    PlugInLoader* loader = m_plugInLoader;
    m_plugInLoader = nullptr;
    delete loader; // never throws: it reports its own failures
}

void KestroImpl::releasePortOverlord() noexcept {
    IPortOverlord* overlord = m_portOverlord;
    m_portOverlord = nullptr;
    if (overlord != nullptr) {
        ReportingFailures(k_SourceFile, k_TeardownLine, [overlord] { overlord->release(); });
    }
}

void KestroImpl::deleteSerialModule() noexcept {
    zu::vor::osdep::SharedLibrary* module = m_serialModule;
    m_serialModule = nullptr;
    delete module; // never throws: a failed unload is reported
}

// After a failure m_eventLogger stays empty, which reportSystemEvent() tests on each call.
void KestroImpl::createEventLogger() noexcept {
    try {
        m_eventLogger.reset(new EventLogger(WideString(u"ZU Fervane")));
    } catch (const zu::vor::osdep::OSException&) {
        // The engine runs without system events.
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, k_EventLoggerFailureLine);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, k_SourceFile, k_EventLoggerFailureLine);
    }
}

void KestroImpl::loadSerialModule() {
    m_serialModule = new zu::vor::osdep::SharedLibrary(WideString(u"pvserial"), true, false);
    if (!m_serialModule->isLoaded()) {
        return;
    }
    // Looked up globally: only a loaded module may answer, so the test above comes first.
    void* entry = m_serialModule->getFunctionPointer(
        zu::vor::NarrowString("zu_kestro_pelvo_serial_GetPortOverlord"), true);
    if (entry != nullptr) {
        // The lookup yields an untyped address, so nothing checks that the entry matches
        // GetPortOverlordFunction; the two must be changed together. The host is converted to
        // IPlugInRx explicitly because the engine has several base classes.
        m_portOverlord = reinterpret_cast<GetPortOverlordFunction>(entry)(
            static_cast<plugin::IPlugInRx*>(this), k_PortOverlordSelector);
    }
}

// The factory is first asked whether it offers IGetInterface, then for the extended interface by
// id. A null from either cast or from getInterface() ends as null, and callers then do without
// queue-state warnings.
message::IQueueFactory2* KestroImpl::queueFactory2() const {
    auto* asGetInterface = dynamic_cast<IGetInterface*>(message::Subsystem::getQueueFactory());
    if (asGetInterface == nullptr) {
        return nullptr;
    }
    return dynamic_cast<message::IQueueFactory2*>(asGetInterface->getInterface(k_IQueueFactory2ID));
}

// A second registration under the same id replaces the first. An entry under one of the engine's
// own three ids is never found, because getInterface() tests those before the registry.
void KestroImpl::registerInterface(zu::vor::Interface* iface, std::uint32_t id) {
    m_registry[id] = iface;
}

// Null until the subsystem's constructor has returned, and again from deleteConfiguration() on;
// the other getters that return m_configuration behave alike.
config::IConfiguration* KestroImpl::getIConfiguration() {
    return m_configuration;
}

plugin::INodeObserverFactory2* KestroImpl::getNodeObserverFactory2() {
    return this;
}

message::IQueueFactory* KestroImpl::getIQueueFactory() {
    return message::Subsystem::getQueueFactory();
}

std::uint32_t KestroImpl::getKestroQueueID() {
    // 0, which no queue has, once the main queue is released: plug-ins still run while the
    // engine is taken down.
    return m_mainQueue != nullptr ? m_mainQueue->getID() : 0;
}

IConnect* KestroImpl::getIConnect() {
    return m_configuration;
}

IItemBrowser* KestroImpl::getIItemBrowser() {
    return m_configuration;
}

plugin::INodeObserverFactory* KestroImpl::getNodeObserverFactory() {
    return this;
}

plugin::ISecurity* KestroImpl::getISecurity() {
    return m_configuration;
}

plugin::IProcess* KestroImpl::getIProcess() {
    return m_configuration;
}

// Null is the only answer, so callers must cope without an alarm system.
zu::vor::Interface* KestroImpl::getAlarmSystemInterface() {
    return nullptr;
}

timer::TimerQ& KestroImpl::getTimerQueue() {
    return m_timerQueue;
}

// Does nothing without a logger, so the constructor and the destructor call it without a test of
// their own.
void KestroImpl::reportSystemEvent(EventLogger::EventType type, const WideString& text) {
    if (!m_eventLogger) {
        return;
    }
    try {
        m_eventLogger->reportEvent(type, text);
    } catch (const zu::vor::osdep::OSException&) {
        // Dropped: the event log is not worth stopping the caller for.
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, k_SystemEventFailureLine);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, k_SourceFile, k_SystemEventFailureLine);
    }
}

zu::vor::Interface* KestroImpl::getInterface(std::uint32_t id) {
    if (id == k_IPlugInRxID || id == k_IPlugInRx2ID || id == k_IPlugInRx3ID) {
        return this;
    }
    const auto entry = m_registry.find(id);
    return entry != m_registry.end() ? entry->second : nullptr;
}

namespace {

// The line is a parameter so that the exception names the calling method's place, not this
// helper's.
config::Subsystem& Configuration(config::Subsystem* configuration, std::uint32_t line) {
    if (configuration == nullptr) {
        throw zu::vor::exception::InvalidOperation2("No configuration", k_SourceFile, line);
    }
    return *configuration;
}

} // namespace

config::NodeObserver KestroImpl::newNodeObserver(const zu::vor::WendoURL& url,
                                                 config::NodeObserverRx& receiver) {
    return config::NewNodeObserver(Configuration(m_configuration, __LINE__), url, receiver);
}

config::INodeObserver* KestroImpl::newNodeObserver2(const zu::vor::WendoURL& url,
                                                    config::NodeObserverRx& receiver) {
    return config::NewNodeObserver2(Configuration(m_configuration, __LINE__), url, receiver);
}

zu::vor::AbsTime KestroImpl::now() {
    return timer::now();
}

} // namespace main
} // namespace kestro
} // namespace zu
