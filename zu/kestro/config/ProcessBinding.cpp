// The configuration subsystem's announcements of processes to the server and data-logger
// plug-ins.
#include "zu/kestro/config/Subsystem.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/config/Process.h"
#include "zu/kestro/main/PlugInLoader.h"
#include "zu/kestro/plugin/IDataLoggerPlugIn.h"
#include "zu/kestro/plugin/IRealTimeServerPlugIn.h"
#include "zu/vor/Exception.h"

namespace zu {
namespace kestro {
namespace config {

namespace {

// Subsystem.cpp uses the same text, so exceptions thrown from either place name one source and
// only the line number tells them apart.
constexpr const char* k_SourceFile = "zu/kestro/config/Subsystem";

// A null loader and an unknown id both give null, so callers need a single check. The id is looked
// up exactly as given; 0 is not turned into Process::k_DefaultDataLoggerId here.
plugin::IDataLoggerPlugIn* FindDataLogger(const main::PlugInLoader* loader, std::uint32_t id) {
    if (loader == nullptr) {
        return nullptr;
    }
    const main::PlugInLoader::DataLoggerPlugIns& plugIns = loader->getDataLoggerPlugIns();
    auto found = plugIns.find(id);
    return found != plugIns.end() ? found->second : nullptr;
}

// Null when the plug-in does not offer it.
plugin::IDataLoggerPlugIn2* SecondInterface(plugin::IDataLoggerPlugIn* plugIn) {
    // The plug-in interface itself has no query method used here, so the object is first asked at
    // run time whether it is an IGetInterface. One that is not counts as having no second
    // interface.
    IGetInterface* interfaces = dynamic_cast<IGetInterface*>(plugIn);
    if (interfaces == nullptr) {
        return nullptr;
    }
    zu::vor::Interface* second = interfaces->getInterface(k_IDataLoggerPlugIn2ID);
    return second != nullptr ? dynamic_cast<plugin::IDataLoggerPlugIn2*>(second) : nullptr;
}

// The eight values a process announces itself with, but its data-logger id.
struct Announcement {
    // The reference members copy nothing, so an Announcement must not outlive the arguments it was
    // built from. It is only used as a temporary or a local within one call.
    const zu::vor::WideString& name;
    bool logging;
    const DatabaseParams& loggingDatabase;
    bool eventLogging;
    const DatabaseParams& alarmDatabase;
    const zu::vor::RelTime& dataLoggerTime;
    const VarData& dataLoggerSettings;
};

// Only addProcess2 takes the data-logger settings. A plug-in without the second interface is still
// told of the process, but the settings do not reach it.
void AddTo(plugin::IDataLoggerPlugIn& plugIn, const Announcement& a) {
    if (plugin::IDataLoggerPlugIn2* second = SecondInterface(&plugIn)) {
        second->addProcess2(a.name, a.logging, a.loggingDatabase, a.eventLogging, a.alarmDatabase,
                            a.dataLoggerTime, a.dataLoggerSettings);
    } else {
        plugIn.addProcess(a.name, a.logging, a.loggingDatabase, a.eventLogging, a.alarmDatabase,
                          a.dataLoggerTime);
    }
}

// For a process the plug-in has already been given. It picks the interface the same way as AddTo,
// so the settings reach the same plug-ins on a change as on an add.
void ChangeIn(plugin::IDataLoggerPlugIn& plugIn, const Announcement& a) {
    if (plugin::IDataLoggerPlugIn2* second = SecondInterface(&plugIn)) {
        second->modifyProcess2(a.name, a.logging, a.loggingDatabase, a.eventLogging, a.alarmDatabase,
                               a.dataLoggerTime, a.dataLoggerSettings);
    } else {
        plugIn.modifyProcess(a.name, a.logging, a.loggingDatabase, a.eventLogging, a.alarmDatabase,
                             a.dataLoggerTime);
    }
}

// The data logger's second interface; InvalidOperation2 with the detail given when it has none.
plugin::IDataLoggerPlugIn2& RequireSecondInterface(plugin::IDataLoggerPlugIn& plugIn, const char* detail,
                                                   std::uint32_t line) {
    plugin::IDataLoggerPlugIn2* second = SecondInterface(&plugIn);
    if (second == nullptr) {
        throw zu::vor::exception::InvalidOperation2(detail, k_SourceFile, line);
    }
    return *second;
}

} // namespace

// Does nothing while no loader is set. Server plug-ins get the name alone, while the one data
// logger with this id gets the whole announcement; if there is no such logger, the servers are
// still told.
void Subsystem::bindProcess(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                            bool eventLogging, const DatabaseParams& alarmDatabase,
                            const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                            const VarData& dataLoggerSettings) {
    const main::PlugInLoader* loader = getPlugInLoader();
    if (loader == nullptr) {
        return;
    }
    for (const auto& entry : loader->getServerPlugIns()) {
        entry.second->registerProcess(name);
    }
    if (plugin::IDataLoggerPlugIn* plugIn = FindDataLogger(loader, dataLoggerId)) {
        AddTo(*plugIn, {name, logging, loggingDatabase, eventLogging, alarmDatabase, dataLoggerTime,
                        dataLoggerSettings});
    }
}

// Server plug-ins are not called, because they were given only the name and that stays the same
// here. The process must already be in the tree below the computer, or the lookup throws.
void Subsystem::updateProcessBinding(const WideString& name, bool logging,
                                     const DatabaseParams& loggingDatabase, bool eventLogging,
                                     const DatabaseParams& alarmDatabase,
                                     const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                                     const VarData& dataLoggerSettings) {
    const main::PlugInLoader* loader = getPlugInLoader();
    if (loader == nullptr) {
        return;
    }
    const Announcement announcement{name,          logging,        loggingDatabase,   eventLogging,
                                    alarmDatabase, dataLoggerTime, dataLoggerSettings};
    // The id still held by the process body tells which logger knows the process. With 40000
    // recorded and 40000 passed, that logger gets a change; with 40001 passed, the process is
    // removed from 40000 and added to 40001.
    std::uint32_t recorded =
        FindExistingProcess(*getComputerNode(), name, k_SourceFile, __LINE__).getDataLoggerId();
    if (recorded == dataLoggerId) {
        if (plugin::IDataLoggerPlugIn* plugIn = FindDataLogger(loader, dataLoggerId)) {
            ChangeIn(*plugIn, announcement);
        }
        return;
    }
    // The old logger lets go of the name before the new one gets it, so the two do not hold the
    // process at once. Either may be missing, and then only its half is skipped.
    if (plugin::IDataLoggerPlugIn* old = FindDataLogger(loader, recorded)) {
        old->removeProcess(name);
    }
    if (plugin::IDataLoggerPlugIn* plugIn = FindDataLogger(loader, dataLoggerId)) {
        AddTo(*plugIn, announcement);
    }
}

// Undoes bindProcess, so it needs the data-logger id the process was announced with; another id
// would leave the process with its old logger.
void Subsystem::unbindProcess(const WideString& name, std::uint32_t dataLoggerId) {
    const main::PlugInLoader* loader = getPlugInLoader();
    if (loader == nullptr) {
        return;
    }
    for (const auto& entry : loader->getServerPlugIns()) {
        entry.second->unregisterProcess(name);
    }
    if (plugin::IDataLoggerPlugIn* plugIn = FindDataLogger(loader, dataLoggerId)) {
        plugIn->removeProcess(name);
    }
}

void Subsystem::rebindProcess(const WideString& oldName, const WideString& newName) {
    if (getPlugInLoader() == nullptr) {
        return;
    }
    // The lookup uses the new name, so the node must already bear it when this is called. The old
    // name is needed only to withdraw the earlier announcement.
    const Process& process = FindExistingProcess(*getComputerNode(), newName, k_SourceFile, __LINE__);
    unbindProcess(oldName, process.getDataLoggerId());
    // The configured flags are announced, not the effective ones, which are the data logger's own
    // answer to an announcement.
    bindProcess(newName, process.getConfiguredLogging(), process.getLoggingDatabase(),
                process.getConfiguredEventLogging(), process.getAlarmDatabase(), process.getDataLoggerTime(),
                process.getDataLoggerId(), process.getDataLoggerSettings());
}

// Without a loader or a matching plug-in nothing is logged, hence false. A plug-in that exists but
// lacks the second interface throws instead, as only that interface can answer.
bool Subsystem::getLogging(std::uint32_t dataLoggerId, const WideString& name) const {
    plugin::IDataLoggerPlugIn* plugIn = FindDataLogger(getPlugInLoader(), dataLoggerId);
    if (plugIn == nullptr) {
        return false;
    }
    return RequireSecondInterface(*plugIn, "Target object does not support IDataLoggerPlugIn2 interface",
                                  __LINE__)
        .isLogging(name);
}

// Follows the same rules as getLogging, for the process's events.
bool Subsystem::getEventLogging(std::uint32_t dataLoggerId, const WideString& name) const {
    plugin::IDataLoggerPlugIn* plugIn = FindDataLogger(getPlugInLoader(), dataLoggerId);
    if (plugIn == nullptr) {
        return false;
    }
    return RequireSecondInterface(*plugIn, "Target object does not support IDataLoggerPlugIn2 interface.",
                                  __LINE__)
        .isEventLogging(name);
}

// The id both selects the plug-in and is passed on to it; null when no plug-in has that id.
ILoggerConnect* Subsystem::getILoggerConnect(std::uint32_t dataLoggerId) const {
    plugin::IDataLoggerPlugIn* plugIn = FindDataLogger(getPlugInLoader(), dataLoggerId);
    return plugIn != nullptr ? plugIn->getLoggerConnect(dataLoggerId) : nullptr;
}

} // namespace config
} // namespace kestro
} // namespace zu
