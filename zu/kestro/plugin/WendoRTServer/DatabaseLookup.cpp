/*
 * Carries one lookup from undecided to found or failed, exactly once, and wakes the thread blocked
 * in wait. The poster's receive hands the lookup to lookUp, which ends in finish or fail, while a
 * cancel or a dropped ticket calls fail from outside. m_finished, read and set under the lock,
 * decides which of them counts.
 */
#include "zu/kestro/plugin/WendoRTServer/DatabaseLookup.h"

#include "zu/kestro/plugin/IProcess.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/ScopedLock.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

using zu::vor::osdep::ScopedLock;

DatabaseLookup::DatabaseLookup(Which which, const zu::vor::WideString& process, const void* asker)
    : m_which(which), m_process(process), m_asker(asker) {}

void DatabaseLookup::finish(const config::DatabaseParams& database) {
    // Copied before the lock is taken: a copy that throws leaves the outcome undecided, and the
    // swaps below only exchange strings.
    config::DatabaseParams copy(database);
    {
        ScopedLock locked(m_lock);
        if (m_finished) {
            return;
        }
        m_database.computer.swap(copy.computer);
        m_database.database.swap(copy.database);
        m_database.path.swap(copy.path);
        m_found = true;
        m_finished = true;
    }
    m_done.set();
}

void DatabaseLookup::fail() noexcept {
    {
        ScopedLock locked(m_lock);
        if (m_finished) {
            return;
        }
        m_finished = true;
    }
    // Set after the lock is released, so the woken thread does not run straight into it.
    m_done.set();
}

bool DatabaseLookup::isFinished() const noexcept {
    ScopedLock locked(m_lock);
    return m_finished;
}

bool DatabaseLookup::wait(config::DatabaseParams& database) {
    for (;;) {
        {
            ScopedLock locked(m_lock);
            if (m_finished) {
                if (m_found) {
                    database = m_database;
                }
                return m_found;
            }
        }
        // The lock is given up before blocking, because finish and fail need it. After waking, the
        // loop reads the flag again and trusts that, not the event.
        m_done.wait();
    }
}

void DatabaseLookup::lookUp(IProcess* process) {
    if (isFinished()) {
        return; // cancelled while queued
    }
    try {
        if (process != nullptr) {
            finish(m_which == Which::Logging ? process->getLoggingDatabase(m_process)
                                             : process->getAlarmDatabase(m_process));
        }
    } catch (const zu::vor::exception::NonexistentException&) {
        // No process of that name.
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, __FILE__, __LINE__);
    }
    // Does nothing after a successful finish. After an exception or without a process it is what
    // wakes the waiter.
    fail();
}

message::IMessage* DatabaseLookupPoster::receive(const message::IMessage* message) {
    if (const auto* m = dynamic_cast<const DatabaseLookupMessage*>(message)) {
        if (m->payload()) {
            m->payload()->lookup().lookUp(process);
        }
    }
    return nullptr;
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
