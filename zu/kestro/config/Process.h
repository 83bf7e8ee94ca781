// The body of a process node: the settings the configuration gives each process (whether its
// values and events are logged, where, by which data-logger plug-in) and the periodic saving of
// its monads' changed state.
//
// A process announces itself, its changes, its renaming and its removal to the server and
// data-logger plug-ins through the configuration subsystem, and observes its own path to follow
// its renaming. While it has a save period and the subsystem a timer queue, a pulse timer walks
// the process's subtree once per period and has every body save its changed state, then commits
// the process's configuration type.
//
// Threads: the message thread only; the save walk runs from the timer queue's firing pass.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/IProcessInfo.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace kestro {
namespace config {

class Node;
class SaveMonadsStateTimer;
class Subsystem;

class Process : public NodeObserverRx, public IProcessInfo, public virtual NodeBody {
public:
    // The data-logger plug-in a process names by 0.
    static constexpr std::uint32_t k_DefaultDataLoggerId = 40000;

    // node is the process's node, already in the tree below a subsystem's computer (not owned).
    // Empty database fields take their defaults (see DatabaseParams). Announces the process, then
    // asks the data logger for the effective flags, then starts saving every saveMinutes minutes
    // (none for 0 or without timer queue). A failing observer registration, announcement or
    // data-logger question fails the construction; an announcement made is withdrawn first.
    Process(Node* node, std::uint32_t saveMinutes, const DatabaseParams& loggingDatabase,
            const DatabaseParams& alarmDatabase, const zu::vor::RelTime& dataLoggerTime,
            std::uint32_t dataLoggerId, bool logging, bool eventLogging, const VarData& dataLoggerSettings);
    // Withdraws the announcement (a failure is reported), stops saving, ends the observation.
    ~Process() override;

    // Follows the node's own path: the registration moves to the new path, and the announcement
    // moves to the new name once the node has it.
    void notifyRenaming(const zu::vor::WendoURL& newPath) override;
    void notifyRenamed(const zu::vor::WendoURL& oldPath) override;

    // False, changing nothing, when the data-logger id differs from this process's (0 counts as
    // 40000): the caller replaces the body by a new process. Else applies the settings, announces
    // the change, asks for the effective flags again and retunes the saving: a new period creates
    // or changes the timer, 0 deletes it, the same period leaves its phase alone.
    virtual bool modify(bool logging, const DatabaseParams& loggingDatabase, bool eventLogging,
                        const DatabaseParams& alarmDatabase, const zu::vor::RelTime& dataLoggerTime,
                        std::uint32_t dataLoggerId, std::uint32_t saveMinutes,
                        const VarData& dataLoggerSettings);
    // Kind 6, expandable, a branch.
    std::uint32_t getBrowseItem(BrowseItem& item) const override;
    // The effective flags.
    bool logging() const override { return effectiveLogging; }
    bool eventLogging() const override { return effectiveEventLogging; }

    bool getConfiguredLogging() const noexcept { return configuredLogging; }
    bool getConfiguredEventLogging() const noexcept { return configuredEventLogging; }
    const DatabaseParams& getLoggingDatabase() const noexcept { return loggingDatabase; }
    const DatabaseParams& getAlarmDatabase() const noexcept { return alarmDatabase; }
    zu::vor::RelTime getDataLoggerTime() const { return dataLoggerTime; }
    VarData getDataLoggerSettings() const { return dataLoggerSettings; }
    std::uint32_t getDataLoggerId() const noexcept { return dataLoggerId; }
    Node* getNode() const noexcept { return node; }
    // Null while the process saves nothing.
    const SaveMonadsStateTimer* getSaveTimer() const noexcept { return saveTimer.get(); }

    // The save walk: every body below the process saves its changed state, then the type
    // commits, when the type of the process's node saves state (and commits). A failure of the
    // exception family ends the walk where it happened and is reported as an Error event; the
    // next period tries again.
    void saveMonadsState();

private:
    void setFields(bool logging, const DatabaseParams& loggingDatabase, bool eventLogging,
                   const DatabaseParams& alarmDatabase, const zu::vor::RelTime& dataLoggerTime,
                   const VarData& dataLoggerSettings);
    void updateEffectiveFlags();
    // Starts, retunes or stops the saving for a period of saveMinutes minutes.
    void setSavePeriod(std::uint32_t saveMinutes);
    Subsystem& subsystem() const noexcept;

    Node* node; // not owned
    std::unique_ptr<SaveMonadsStateTimer> saveTimer;
    NodeObserver observer;
    DatabaseParams loggingDatabase;
    DatabaseParams alarmDatabase;
    zu::vor::RelTime dataLoggerTime;
    std::uint32_t dataLoggerId = k_DefaultDataLoggerId;
    bool configuredLogging = false;
    bool configuredEventLogging = false;
    VarData dataLoggerSettings;
    bool effectiveLogging = false;
    bool effectiveEventLogging = false;
};

// The process of that name (ASCII case ignored) directly below computer; null when that child
// is missing or is no process.
Process* FindProcess(const Node& computer, const zu::vor::WideString& name);
// The same, but NonexistentException2 "Process" (with the caller's file and line) for none.
Process& FindExistingProcess(const Node& computer, const zu::vor::WideString& name, const char* file,
                             std::uint32_t line);

} // namespace config
} // namespace kestro
} // namespace zu
