/*
 * Makes the store's side of the engine ready and then passes the configuration plug-in's calls on
 * to it. The entry function at the end gets the wider host and security interfaces and constructs
 * the manager, which opens the store, gets the engine object, builds the observer and registers
 * the classes, in that order. After that the observer does the loading and keeps the table of ids
 * that saveState needs to find a store object. saveState only writes; the write is committed by a
 * later commit(), at the latest by the one in release(), which also ends the object's life.
 */
#include "zu/kestro/plugin/zel/PlugInManager.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/config/IConfiguration.h"
#include "zu/kestro/config/MonadClassRecord.h"
#include "zu/kestro/config/zel/Class.h"
#include "zu/kestro/config/zel/Configuration.h"
#include "zu/kestro/config/zel/Kestro.h"
#include "zu/kestro/config/zel/Monad.h"
#include "zu/kestro/config/zel/Object.h"
#include "zu/kestro/config/zel/SharedLock.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/kestro/plugin/ISecurity.h"
#include "zu/kestro/plugin/zel/StorageObserver.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/EventLogger.h"

#include <exception>

namespace zu {
namespace kestro {
namespace plugin {
namespace zel {

namespace {

namespace store = config::zel;

const char* const k_SourceFile = "zu/kestro/plugin/zel/PlugInManager";
// Where the entry reports what it could not turn into a system event.
constexpr std::uint32_t k_EntryLine = 60;
constexpr std::uint32_t k_EntryEventLine = 75;

const char16_t* const k_LoadFailure = u"Unable to load the ZEL configuration plugIn: ";

} // namespace

// The members are built in their declared order, which matters here: the engine object and the
// observer both use *m_configuration. If a later step throws, registerClasses included, the
// unique_ptrs already filled destroy what they hold, so the entry has nothing to undo.
PlugInManager::PlugInManager(IPlugInRx2* host, ISecurity2* security)
    : m_configInfo{k_ZELConfigType, config::k_ConfigCapabilitySavesState | config::k_ConfigCapabilityCommits,
                   400},
      m_configuration(new store::Configuration()), m_kestro(new store::Kestro(m_configuration->getKestro())),
      m_observer(new StorageObserver(host, security, *m_configuration)) {
    // The observer has already refused a host without a configuration interface.
    registerClasses(*host->getIConfiguration());
}

// Defined here because the header only declares the owned types, and unique_ptr needs them
// complete to delete them. Destruction runs in reverse order: the observer and the engine object
// go before the store connection they were made from.
PlugInManager::~PlugInManager() = default;

void PlugInManager::registerClasses(config::IConfiguration& configuration) {
    const vor::Vector<config::MonadClassRecord>& records = configuration.getClassInfo();
    // Held until the function returns, so that creating the new classes, switching the list,
    // removing the old ones and the commit all happen under one lock.
    store::SharedLock lock(*m_configuration, k_LockTimeout);
    vor::Vector<store::Class> made;
    for (const config::MonadClassRecord& record : records) {
        store::Class c = store::Class::create(*m_configuration);
        c.setInfoName(record.info.name);
        c.setInfoStrings(record.info.textList);
        c.setInfoNumber(record.info.number);
        c.setName(record.className);
        c.setLibraryPath(record.libraryPath);
        made.push_back(c);
    }
    // Read before setClasses: afterwards the engine object would list the new classes, and the
    // loop below would remove those instead of the old ones.
    vor::Vector<store::Class> old = m_kestro->getClasses();
    m_kestro->setClasses(made);
    // Replaced as a whole: the store holds the classes of this start only.
    for (store::Class& c : old)
        c.remove();
    m_configuration->commit();
}

void PlugInManager::getTypes(vor::Vector<PlugInType>& types) {
    types.push_back(k_ConfigurationPlugIn);
}

std::uint32_t PlugInManager::getID() {
    return k_ZELConfigType;
}

const config::ConfigTypeInfo& PlugInManager::getConfigInfo() {
    return m_configInfo;
}

void PlugInManager::loadInitialConfig() {
    m_observer->loadInitialConfig(*m_kestro);
}

void PlugInManager::saveState(std::uint32_t objectId, const VarData& state) {
    // An id not made here gives the null Guid, which the store refuses as not found.
    store::Object object = m_configuration->getObject(m_observer->findGuid(objectId));
    // setState exists for monads only, so the kind is checked before the object is treated as one.
    // For another kind the caller gets the exception and nothing is written.
    if (object.getType() != store::Object::k_Monad)
        throw vor::exception::InvalidOperation2("Attempt to save state when zel::Object::getType != k_Monad",
                                                k_SourceFile, k_SaveStateLine);
    store::Monad(object).setState(state);
}

void PlugInManager::commit() {
    store::SharedLock lock(*m_configuration, k_LockTimeout);
    m_configuration->commit();
}

void PlugInManager::preformOperation(std::uint32_t, const VarData&) {}

// Both ids lead to this same object; for another id the answer is null, which the caller has to
// check.
vor::Interface* PlugInManager::getInterface(std::uint32_t id) {
    if (id == k_IPlugInID || id == k_IPlugIn2ID)
        return static_cast<vor::Interface*>(this);
    return nullptr;
}

vor::WideString PlugInManager::getName() {
    return vor::WideString(u"ZEL");
}

PlugInType PlugInManager::getType() {
    return k_ConfigurationPlugIn;
}

void PlugInManager::release() {
    // The commit is wrapped so that its failure cannot skip the delete below. The caller must not
    // touch the plug-in after this call.
    main::ReportingFailures(k_SourceFile, k_ReleaseLine, [this] { commit(); });
    delete this;
}

} // namespace zel
} // namespace plugin
} // namespace kestro
} // namespace zu

namespace {

namespace plugin = zu::kestro::plugin;

// Building the text and calling the host can themselves throw, and this runs inside the entry's
// catch handlers, where a second exception would reach the loader. Hence the wrapper, which
// reports such a failure under k_EntryEventLine.
void ReportLoadFailure(plugin::IPlugInRx* host, const char* what) {
    zu::kestro::main::ReportingFailures(
        plugin::zel::k_SourceFile, plugin::zel::k_EntryEventLine, [host, what] {
            zu::vor::WideString text(plugin::zel::k_LoadFailure);
            text.append(zu::vor::WideString(what));
            host->reportSystemEvent(zu::vor::osdep::EventLogger::EventType::Error, text);
        });
}

} // namespace

// No exception leaves the entry: the loader calls it as a function of a module.
extern "C" zu::kestro::plugin::IPlugIn* zu_kestro_plugin_zel_GetPlugInInterface(plugin::IPlugInRx* host) {
    if (host == nullptr)
        return nullptr;
    // The host interface is required and the security interface is optional: without the first the
    // entry returns null with no report, without the second the manager is made with a null
    // security pointer.
    plugin::IPlugInRx2* host2 = nullptr;
    plugin::ISecurity2* security = nullptr;
    try {
        auto* hostInterfaces = dynamic_cast<zu::kestro::IGetInterface*>(host);
        if (hostInterfaces != nullptr)
            host2 =
                dynamic_cast<plugin::IPlugInRx2*>(hostInterfaces->getInterface(zu::kestro::k_IPlugInRx2ID));
        if (host2 == nullptr)
            return nullptr;
        // A dynamic_cast of a null pointer gives null, so a host that returns no security object
        // needs no check of its own.
        auto* securityInterfaces = dynamic_cast<zu::kestro::IGetInterface*>(host->getISecurity());
        if (securityInterfaces != nullptr)
            security = dynamic_cast<plugin::ISecurity2*>(
                securityInterfaces->getInterface(zu::kestro::k_ISecurity2ID));
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, plugin::zel::k_SourceFile, plugin::zel::k_EntryLine);
        return nullptr;
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, plugin::zel::k_SourceFile, plugin::zel::k_EntryLine);
        return nullptr;
    }
    // A second try block, because from here on a failure is also worth a system event on the host,
    // with the exception's text, while a failure above goes to the exception report only.
    try {
        return new plugin::zel::PlugInManager(host2, security);
    } catch (const std::exception& e) {
        ReportLoadFailure(host, e.what());
    } catch (...) {
        ReportLoadFailure(host, "unknown exception");
    }
    return nullptr;
}
