// The processes the server plug-in has made known to the protocol runtime, one registration per
// name, and the way their URL resolution reaches the configuration tree's process records.
//
// The registry holds the first reference of each process object: it ends the registration,
// removes the entry, then releases.
//
// Threads: registerProcess, unregisterProcess, unregisterAll and destruction on the message
// thread; findDatabase on any thread: it is sent to the message thread (or answered at once on
// it), so the tree is read only there.
#pragma once

#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/SelfSender.h"
#include "zu/vor/StringBase.h"

#include <cstdint>
#include <set>

namespace zu {
namespace kestro {
namespace plugin {

class IProcess;

namespace WendoRTServer {

class PMProcess;
class PlugInManager;

// Looks a process's database up on the message thread.
class DatabaseLookupSender : public message::SelfSender {
public:
    enum class Which : std::uint8_t { Logging, Alarm };
    struct Query {
        Which which;
        zu::vor::WideString process;
    };
    struct Found {
        bool found;
        config::DatabaseParams database;
    };
    // Not critical: a full queue refuses it.
    using Request = message::Message<Query, false>;
    using Answer = message::Message<Found, true>;

    explicit DatabaseLookupSender(IProcess* process) noexcept : process(process) {}
    ~DatabaseLookupSender() override = default;
    message::IMessage* receive(const message::IMessage* message) override;

private:
    IProcess* process; // not owned
};

class ProcessRegistry {
public:
    ProcessRegistry(IProcess* process, PlugInManager* owner);
    ~ProcessRegistry();
    ProcessRegistry(const ProcessRegistry&) = delete;
    ProcessRegistry& operator=(const ProcessRegistry&) = delete;

    // Makes and registers a process object and returns the entry, which the registry owns. The
    // duplicate exception of PMProcess leaves, and nothing is added.
    PMProcess* registerProcess(const zu::vor::WideString& name);
    // The first entry in address order whose name equals name, ASCII case ignored: its
    // registration ended, the entry removed, released. Nothing for an unknown name.
    void unregisterProcess(const zu::vor::WideString& name);
    // Every entry, in address order.
    void unregisterAll();

    // The process's logging or alarm database into database; false when no process has that
    // name or the message thread cannot be asked (a full queue, no answer).
    bool findDatabase(DatabaseLookupSender::Which which, const zu::vor::WideString& process,
                      config::DatabaseParams& database);

    IProcess* getProcessInterface() const noexcept { return process; }
    std::size_t size() const noexcept { return processes.size(); }

private:
    static void end(PMProcess* entry) noexcept;

    IProcess* process;              // not owned
    PlugInManager* owner;           // not owned
    std::set<PMProcess*> processes; // by address
    DatabaseLookupSender lookup;
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
