#include "zu/kestro/plugin/WendoRTServer/ProcessRegistry.h"

#include "zu/kestro/plugin/IProcess.h"
#include "zu/kestro/plugin/WendoRTServer/PMProcess.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"

#include <memory>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

using message::IMessage;
using message::MessagePtr;

IMessage* DatabaseLookupSender::receive(const IMessage* message) {
    const Request* request = dynamic_cast<const Request*>(message);
    if (request == nullptr || process == nullptr) {
        return nullptr;
    }
    const Query& query = request->payload();
    try {
        const config::DatabaseParams& database = query.which == Which::Logging
                                                     ? process->getLoggingDatabase(query.process)
                                                     : process->getAlarmDatabase(query.process);
        return new Answer(0, Found{true, database});
    } catch (const zu::vor::exception::NonexistentException&) {
        // No process of that name.
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, __FILE__, __LINE__);
    }
    return nullptr;
}

ProcessRegistry::ProcessRegistry(IProcess* process_, PlugInManager* owner_)
    : process(process_), owner(owner_), lookup(process_) {
    (void)owner;
}

ProcessRegistry::~ProcessRegistry() {
    unregisterAll();
}

PMProcess* ProcessRegistry::registerProcess(const zu::vor::WideString& name) {
    PMProcess* entry = new PMProcess(*this, name);
    try {
        processes.insert(entry);
    } catch (...) {
        end(entry);
        throw;
    }
    return entry;
}

void ProcessRegistry::unregisterProcess(const zu::vor::WideString& name) {
    for (auto it = processes.begin(); it != processes.end(); ++it) {
        PMProcess* entry = *it;
        if (entry->getName().equalsNoCase(name)) {
            processes.erase(it);
            end(entry);
            return;
        }
    }
}

void ProcessRegistry::unregisterAll() {
    while (!processes.empty()) {
        PMProcess* entry = *processes.begin();
        processes.erase(processes.begin());
        end(entry);
    }
}

void ProcessRegistry::end(PMProcess* entry) noexcept {
    entry->unregister();
    entry->Release();
}

bool ProcessRegistry::findDatabase(DatabaseLookupSender::Which which, const zu::vor::WideString& processName,
                                   config::DatabaseParams& database) {
    try {
        MessagePtr request(
            new DatabaseLookupSender::Request(0, DatabaseLookupSender::Query{which, processName}));
        MessagePtr answer(lookup.surrenderAndSend(request));
        const auto* found = dynamic_cast<const DatabaseLookupSender::Answer*>(answer.get());
        if (found == nullptr || !found->payload().found) {
            return false;
        }
        database = found->payload().database;
        return true;
    } catch (const zu::vor::exception::BoundExceeded&) {
        return false; // the engine queue is full
    }
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
