// The processes the server plug-in has made known to the protocol runtime, one registration per
// name, and the way their URL resolution reaches the configuration tree's process records.
//
// The registry holds the first reference of each process object. Ending one, it removes the
// entry and fails the lookups the object has waiting (the runtime's end of the registration
// waits for calls in flight, and such a call waits for the message thread, which is ending it),
// then ends the registration and releases.
//
// Threads: registerProcess, unregisterProcess, unregisterAll and destruction on the message
// thread; findDatabase on any thread: the tree is read on the message thread only, at once when
// asked there, else through a posted lookup that the asking thread waits for. The lock guards
// the entries against findDatabase and the waiting lookups.
#pragma once

#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/plugin/WendoRTServer/DatabaseLookup.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/CriticalSection.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace zu {
namespace kestro {
namespace plugin {

class IProcess;

namespace WendoRTServer {

class PMProcess;
class PlugInManager;

class ProcessRegistry {
public:
    // owner names the message thread; without one every lookup is posted.
    ProcessRegistry(IProcess* process, PlugInManager* owner);
    ~ProcessRegistry();
    ProcessRegistry(const ProcessRegistry&) = delete;
    ProcessRegistry& operator=(const ProcessRegistry&) = delete;

    // Makes and registers a process object and returns the entry, which the registry owns. The
    // duplicate exception of PMProcess leaves, and nothing is added.
    PMProcess* registerProcess(const zu::vor::WideString& name);
    // The first entry in address order whose name equals name, ASCII case ignored, is ended.
    // Nothing for an unknown name.
    void unregisterProcess(const zu::vor::WideString& name);
    // Every entry, in address order.
    void unregisterAll();

    // The logging or alarm database of the process named process into database, for the entry
    // asker; false when no process has that name, asker is no entry (any more), the main queue
    // is full or the lookup was failed.
    bool findDatabase(const PMProcess* asker, DatabaseLookup::Which which, const zu::vor::WideString& process,
                      config::DatabaseParams& database);

    std::size_t size() const noexcept { return processes.size(); }

private:
    void end(PMProcess* entry) noexcept;

    IProcess* process;              // not owned
    PlugInManager* owner;           // not owned
    std::set<PMProcess*> processes; // by address
    zu::vor::osdep::CriticalSection lock;
    std::vector<std::shared_ptr<DatabaseLookup>> waiting;
    DatabaseLookupPoster lookups;
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
