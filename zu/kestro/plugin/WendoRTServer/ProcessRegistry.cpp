/*
 * Keeps the set of registered process objects and answers their database questions across threads.
 * Every removal goes through end, which takes the entry out of the set and fails its waiting
 * lookups under one lock. findDatabase checks membership and queues its lookup under that same
 * lock, so a lookup is either refused or is there for end to fail, and no thread is left waiting
 * for an ended process.
 */
#include "zu/kestro/plugin/WendoRTServer/ProcessRegistry.h"

#include "zu/kestro/plugin/WendoRTServer/PMProcess.h"
#include "zu/kestro/plugin/WendoRTServer/PlugInManager.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/ScopedLock.h"

#include <algorithm>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

using message::MessagePtr;
using zu::vor::osdep::ScopedLock;

ProcessRegistry::ProcessRegistry(IProcess* process_, PlugInManager* owner_)
    : process(process_), owner(owner_), lookups(process_) {}

ProcessRegistry::~ProcessRegistry() {
    unregisterAll();
}

PMProcess* ProcessRegistry::registerProcess(const zu::vor::WideString& name) {
    PMProcess* entry = new PMProcess(*this, name);
    try {
        ScopedLock locked(lock);
        processes.insert(entry);
    } catch (...) {
        // The object is already registered with the runtime, so a failed insert must undo that as
        // well. Erasing an entry that is not in the set does nothing.
        end(entry);
        throw;
    }
    return entry;
}

void ProcessRegistry::unregisterProcess(const zu::vor::WideString& name) {
    for (PMProcess* entry : processes) {
        if (entry->getName().equalsNoCase(name)) {
            // The return must follow directly, because end erases the element that the loop's
            // iterator stands on.
            end(entry);
            return;
        }
    }
}

void ProcessRegistry::unregisterAll() {
    // begin is fetched anew each round, since end erases the entry it is given.
    while (!processes.empty()) {
        end(*processes.begin());
    }
}

void ProcessRegistry::end(PMProcess* entry) noexcept {
    {
        ScopedLock locked(lock);
        processes.erase(entry);
        for (const std::shared_ptr<DatabaseLookup>& lookup : waiting) {
            if (lookup->asker() == entry) {
                lookup->fail();
            }
        }
    }
    // Called after the lock is released: ending the registration waits for calls in flight, and
    // those need the same lock in ~Leave to get out of findDatabase.
    entry->unregister();
    entry->Release();
}

bool ProcessRegistry::findDatabase(const PMProcess* asker, DatabaseLookup::Which which,
                                   const zu::vor::WideString& processName, config::DatabaseParams& database) {
    auto lookup = std::make_shared<DatabaseLookup>(which, processName, asker);
    if (owner != nullptr && owner->getOwnerThread().isCurrentThread()) {
        // A post from the message thread would wait for itself.
        lookup->lookUp(process);
        return lookup->wait(database);
    }
    {
        ScopedLock locked(lock);
        if (processes.count(const_cast<PMProcess*>(asker)) == 0) {
            return false; // being ended: its end must not wait for this call
        }
        waiting.push_back(lookup);
    }
    // Takes the lookup off the waiting list on each way out, including a throw from the post, so
    // end does not meet lookups whose caller has gone.
    struct Leave {
        ProcessRegistry& registry;
        const std::shared_ptr<DatabaseLookup>& lookup;
        ~Leave() {
            ScopedLock locked(registry.lock);
            registry.waiting.erase(std::find(registry.waiting.begin(), registry.waiting.end(), lookup));
        }
    } leave{*this, lookup};
    try {
        MessagePtr message(new DatabaseLookupMessage(0, std::make_shared<DatabaseLookupTicket>(lookup)));
        lookups.surrenderAndPost(message);
    } catch (const zu::vor::exception::BoundExceeded&) {
        return false; // the main queue is full
    }
    return lookup->wait(database);
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
