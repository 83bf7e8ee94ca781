/*
 * Holds the logging, alarm and state-saving settings of a process as the body of its node, and
 * keeps the subsystem's binding in step with them. The constructor and modify follow the same
 * order: settle the fields, pass the settled values to the subsystem, read back the effective
 * flags, then adjust the save timer. The binding goes by the node's name, so a rename rebinds it
 * and the destructor unbinds it. Saving state is separate from this: it walks the node's subtree
 * and commits at the end.
 */
#include "zu/kestro/config/Process.h"

#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/Node.h"
#include "zu/kestro/config/SaveMonadsStateTimer.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/config/SubtreeIterator.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/EventLogger.h"
#include "zu/vor/osdep/HostName.h"
#include "zu/vor/osdep/OSException.h"

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/Process";

std::uint32_t NormalisedDataLoggerId(std::uint32_t id) noexcept {
    return id != 0 ? id : Process::k_DefaultDataLoggerId;
}

// Returns a reference to one of its arguments, so both must outlive the use of the result.
const zu::vor::WideString& OrDefault(const zu::vor::WideString& given, const zu::vor::WideString& fallback) {
    return given.empty() ? fallback : given;
}

// Each field is settled by itself: with only a computer given, that computer is kept and the
// database becomes Default_Database at the default path.
DatabaseParams LoggingDefaults(const DatabaseParams& given) {
    DatabaseParams settled;
    settled.computer = given.computer.empty() ? zu::vor::osdep::GetCachedHostName() : given.computer;
    settled.database = given.database.empty() ? zu::vor::WideString(u"Default_Database") : given.database;
    settled.path = given.path.empty() ? GetDefaultDatabasePath() : given.path;
    return settled;
}

// An empty field copies the settled logging database's.
DatabaseParams AlarmDefaults(const DatabaseParams& given, const DatabaseParams& logging) {
    return DatabaseParams{OrDefault(given.computer, logging.computer),
                          OrDefault(given.database, logging.database), OrDefault(given.path, logging.path)};
}

// The subsystem's timer queue; null without one, also for an empty handle.
timer::TimerQ* UsableTimerQueue(const Subsystem& subsystem) noexcept {
    timer::TimerQ* queue = subsystem.getTimerQueue();
    return queue != nullptr && queue->get() != nullptr ? queue : nullptr;
}

zu::vor::RelTime MinutesToPeriod(std::uint32_t minutes) {
    // Widened before the multiplication: in 32 bits the product would wrap from 71,582,789 minutes
    // on.
    return zu::vor::RelTime(static_cast<long long>(minutes) * 60);
}

} // namespace

Process::Process(Node* node, std::uint32_t saveMinutes, const DatabaseParams& loggingDatabase,
                 const DatabaseParams& alarmDatabase, const zu::vor::RelTime& dataLoggerTime,
                 std::uint32_t dataLoggerId, bool logging, bool eventLogging,
                 const VarData& dataLoggerSettings)
    : node(node) {
    // Must come first: subsystem() dereferences both pointers without a check, and every later
    // method relies on them.
    if (node == nullptr || node->getSubsystem() == nullptr) {
        throw zu::vor::exception::InvalidArgument2("Process node", k_SourceFile, __LINE__);
    }
    observer = NewNodeObserver(subsystem(), node->getURL(zu::vor::WendoURL::k_MachineURL), *this);
    setFields(logging, loggingDatabase, eventLogging, alarmDatabase, dataLoggerTime, dataLoggerSettings);
    this->dataLoggerId = NormalisedDataLoggerId(dataLoggerId);
    // Passes the members, not the parameters of the same names, which may still hold empty fields
    // or a logger id of 0.
    subsystem().bindProcess(node->getName(), configuredLogging, this->loggingDatabase, configuredEventLogging,
                            this->alarmDatabase, this->dataLoggerTime, this->dataLoggerId,
                            this->dataLoggerSettings);
    // Starts after the bind, so the handler undoes only a binding that was really made.
    try {
        updateEffectiveFlags();
        setSavePeriod(saveMinutes);
    } catch (...) {
        // No destructor runs: the plug-ins must not keep a process that was never made.
        main::ReportingFailures(k_SourceFile, __LINE__,
                                [&] { subsystem().unbindProcess(node->getName(), this->dataLoggerId); });
        throw;
    }
}

Process::~Process() {
    // Guarded because a destructor must not let an exception out; the steps below still run when
    // unbinding fails.
    main::ReportingFailures(k_SourceFile, __LINE__,
                            [this] { subsystem().unbindProcess(node->getName(), dataLoggerId); });
    // The timer was given a reference to this process, so it goes before the fields are taken
    // apart.
    saveTimer.reset();
    dataLoggerSettings.clear();
    observer.reset();
}

void Process::notifyRenaming(const zu::vor::WendoURL& newPath) {
    observer.newNode(newPath);
}

void Process::notifyRenamed(const zu::vor::WendoURL& oldPath) {
    zu::vor::WideString oldName;
    for (const zu::vor::WendoURL::Element& element : oldPath) {
        // Each element overwrites the one before, so the last one stays: a path ending in P1 gives
        // P1. The node already carries the new name, which makes the old path the only source of
        // the old one.
        oldName = element.getName();
    }
    subsystem().rebindProcess(oldName, node->getName());
}

bool Process::modify(bool logging, const DatabaseParams& loggingDatabase, bool eventLogging,
                     const DatabaseParams& alarmDatabase, const zu::vor::RelTime& dataLoggerTime,
                     std::uint32_t dataLoggerId, std::uint32_t saveMinutes,
                     const VarData& dataLoggerSettings) {
    // A different data logger cannot be taken over by an update; false is returned before anything
    // has changed. The id is normalised first, so 0 matches a process that uses the default
    // logger.
    if (NormalisedDataLoggerId(dataLoggerId) != this->dataLoggerId) {
        return false;
    }
    setFields(logging, loggingDatabase, eventLogging, alarmDatabase, dataLoggerTime, dataLoggerSettings);
    subsystem().updateProcessBinding(node->getName(), configuredLogging, this->loggingDatabase,
                                     configuredEventLogging, this->alarmDatabase, this->dataLoggerTime,
                                     this->dataLoggerId, this->dataLoggerSettings);
    updateEffectiveFlags();
    setSavePeriod(saveMinutes);
    return true;
}

std::uint32_t Process::getBrowseItem(BrowseItem& item) const {
    // Resets the caller's item, so that fields not set below do not keep values from an earlier
    // use.
    item = BrowseItem();
    item.expandable = true;
    item.branch = true;
    item.kind = BrowseItem::k_KindProcess;
    item.separator = getParentSep();
    return k_StatusDone;
}

void Process::saveMonadsState() {
    const std::uint32_t type = node->getConfigType();
    if (!ConfigTypeInfo::hasCapability(k_ConfigCapabilitySavesState, type)) {
        return;
    }
    try {
        // An exception from one body ends the walk, so the remaining bodies are not saved and the
        // commit below is skipped.
        for (SubtreeIterator it(node); !it.atEnd(); it.advance()) {
            it.current()->getBody()->saveChangedState();
        }
        // One commit after the whole walk covers the changes of all the bodies, and only for a
        // configuration type that can commit.
        if (ConfigTypeInfo::hasCapability(k_ConfigCapabilityCommits, type)) {
            subsystem().commitIfDirty(type);
        }
    } catch (const zu::vor::exception::Exception& e) {
        // The failure ends here, so a failed save does not reach the caller. It is reported twice:
        // as an unexpected exception, and as a system event that names the process by its machine
        // URL.
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, __LINE__);
        zu::vor::WideString text = node->getURL(zu::vor::WendoURL::k_MachineURL).toString();
        text.append(zu::vor::WideString(u": Unable to save state information: "));
        text.append(zu::vor::WideString(e.what()));
        subsystem().reportSystemEvent(zu::vor::osdep::EventLogger::Error, text);
    }
}

void Process::setFields(bool logging, const DatabaseParams& loggingDatabase, bool eventLogging,
                        const DatabaseParams& alarmDatabase, const zu::vor::RelTime& dataLoggerTime,
                        const VarData& dataLoggerSettings) {
    configuredLogging = logging;
    configuredEventLogging = eventLogging;
    this->dataLoggerTime = dataLoggerTime;
    this->dataLoggerSettings = dataLoggerSettings;
    this->loggingDatabase = LoggingDefaults(loggingDatabase);
    // Has to follow the logging database, whose settled values fill the gaps. If neither gives a
    // database name, both end up with Default_Database.
    this->alarmDatabase = AlarmDefaults(alarmDatabase, this->loggingDatabase);
}

// The subsystem's answer wins over the configured flag; InvalidOperation2 falls back to the
// configured one. The two queries have separate handlers, so a failure of the first does not cost
// the second its answer. Other exceptions pass to the caller.
void Process::updateEffectiveFlags() {
    try {
        effectiveLogging = subsystem().getLogging(dataLoggerId, node->getName());
    } catch (const zu::vor::exception::InvalidOperation2&) {
        effectiveLogging = configuredLogging;
    }
    try {
        effectiveEventLogging = subsystem().getEventLogging(dataLoggerId, node->getName());
    } catch (const zu::vor::exception::InvalidOperation2&) {
        effectiveEventLogging = configuredEventLogging;
    }
}

// Zero minutes means no timer: an existing one is dropped and none is made. Going from 0 to 5
// makes one with a period of 300 seconds, and going on to 10 changes that same timer to 600. An
// unchanged period leaves the timer alone. Without a usable queue no timer is made, and the next
// modify tries again.
void Process::setSavePeriod(std::uint32_t saveMinutes) {
    const zu::vor::RelTime period = MinutesToPeriod(saveMinutes);
    if (!saveTimer) {
        timer::TimerQ* queue = UsableTimerQueue(subsystem());
        if (saveMinutes != 0 && queue != nullptr) {
            saveTimer.reset(new SaveMonadsStateTimer(*this, *queue, period));
        }
    } else if (saveMinutes == 0) {
        saveTimer.reset();
    } else if (!(saveTimer->getPeriod() == period)) {
        saveTimer->setPeriod(period);
    }
}

Subsystem& Process::subsystem() const noexcept {
    return *node->getSubsystem();
}

Process* FindProcess(const Node& computer, const zu::vor::WideString& name) {
    Node* child = computer.findChild(name);
    // The cast also gives null when the child has no body or one of another type, so a folder of
    // that name is not taken for a process.
    return child != nullptr ? dynamic_cast<Process*>(child->getBody()) : nullptr;
}

// file and line come from the caller, so the exception names the place that needed the process
// instead of this function.
Process& FindExistingProcess(const Node& computer, const zu::vor::WideString& name, const char* file,
                             std::uint32_t line) {
    Process* process = FindProcess(computer, name);
    if (process == nullptr) {
        throw zu::vor::exception::NonexistentException2("Process", file, line);
    }
    return *process;
}

} // namespace config
} // namespace kestro
} // namespace zu
