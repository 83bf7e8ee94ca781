// A process's database looked up on the message thread for a runtime thread that waits: the
// lookup is posted, and the waiter is woken by whichever comes first of the answer, the end of
// the message that carries it (a queue that drops or releases it), or a cancel from the message
// thread that is about to end the asking process's registration and must not wait for a caller
// that waits for it.
//
// Threads: the asking thread waits; the message thread finishes or cancels; any thread may drop
// the message. The lock guards the outcome.
#pragma once

#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/SelfPoster.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/CriticalSection.h"
#include "zu/vor/osdep/Event.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace kestro {
namespace plugin {

class IProcess;

namespace WendoRTServer {

class DatabaseLookup {
public:
    enum class Which : std::uint8_t { Logging, Alarm };

    DatabaseLookup(Which which, const zu::vor::WideString& process, const void* asker);
    DatabaseLookup(const DatabaseLookup&) = delete;
    DatabaseLookup& operator=(const DatabaseLookup&) = delete;

    // The first outcome counts; later ones do nothing. Each wakes the waiter.
    void finish(const config::DatabaseParams& database);
    void fail() noexcept;
    bool isFinished() const noexcept;
    // Blocks until an outcome; true with the database when it was found.
    bool wait(config::DatabaseParams& database);

    // Reads the tree through process: the answer, or a failure when no process has the name.
    // Message thread.
    void lookUp(IProcess* process);

    Which which() const noexcept { return m_which; }
    const zu::vor::WideString& process() const noexcept { return m_process; }
    const void* asker() const noexcept { return m_asker; }

private:
    const Which m_which;
    const zu::vor::WideString m_process;
    const void* const m_asker; // identifies the asking process object, never dereferenced
    mutable zu::vor::osdep::CriticalSection m_lock;
    zu::vor::osdep::Event m_done{true, false};
    bool m_finished = false;
    bool m_found = false;
    config::DatabaseParams m_database;
};

// What the message carries: the last copy of a message that goes without delivery fails its
// lookup, so the waiter never waits for a message that is gone.
class DatabaseLookupTicket {
public:
    explicit DatabaseLookupTicket(std::shared_ptr<DatabaseLookup> lookup) noexcept
        : m_lookup(std::move(lookup)) {}
    DatabaseLookupTicket(const DatabaseLookupTicket&) = delete;
    DatabaseLookupTicket& operator=(const DatabaseLookupTicket&) = delete;
    ~DatabaseLookupTicket() { m_lookup->fail(); }
    DatabaseLookup& lookup() const noexcept { return *m_lookup; }

private:
    std::shared_ptr<DatabaseLookup> m_lookup;
};

// Not critical: a full main queue refuses it.
using DatabaseLookupMessage = message::Message<std::shared_ptr<DatabaseLookupTicket>, false>;

// Receives the lookups on the message thread.
class DatabaseLookupPoster : public message::SelfPoster {
public:
    // Throws what the base's registration with the main queue throws.
    explicit DatabaseLookupPoster(IProcess* process) : process(process) {}
    ~DatabaseLookupPoster() override = default;
    message::IMessage* receive(const message::IMessage* message) override;

private:
    IProcess* process; // not owned
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
