/*
 * Answers URL requests of the protocol runtime for one registered process name. ResolveURL clears
 * the response, then branches by request number: requests 1 and 2 are answered from the URL text
 * alone, while 6 and 7 also ask the registry for a database record. Both paths gather their texts
 * in a Response and hand them over as the last step, so an earlier exit leaves the caller nothing
 * to free. The atomic registry pointer is shared between the runtime's threads and unregister,
 * which clears it before ending the registration.
 */
#include "zu/kestro/plugin/WendoRTServer/PMProcess.h"

#include "zu/kestro/plugin/WendoRTServer/Browser.h"
#include "zu/kestro/plugin/WendoRTServer/GuardedCall.h"
#include "zu/kestro/plugin/WendoRTServer/PlugInManager.h"
#include "zu/kestro/plugin/WendoRTServer/ProcessRegistry.h"
#include "zu/vor/Exception.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/CountedWideString.h"
#include "zu/vor/osdep/HostInfo.h"
#include "zu/vor/osdep/HostName.h"

#include <cstring>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

using zu::vor::WendoURL;
using zu::vor::WideString;

namespace {

constexpr const zu::vor::WChar* k_RequestProcessor = u"ZU_Request_Processor";
constexpr const zu::vor::WChar* k_RequestProcessorClass = u"ZU_REQUEST_PROCESSOR";
constexpr const zu::vor::WChar* k_RealTimeClass = u"CONTROLENV_REALTIME";
constexpr const zu::vor::WChar* k_BrowserClass = u"CONTROLENV_BROWSER";
// The top bit is set, so the value is negative as a signed 32-bit status and ResolveURL's status <
// 0 test treats it as a failure.
constexpr std::int32_t k_NotHandledHere = static_cast<std::int32_t>(0x8ABC0027u);

// The five texts of a response, made all before the response gets any: a failed allocation
// leaves nothing behind.
class Response {
public:
    Response() = default;
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;
    // Frees the texts still held here. handOver nulls the slots, so texts that already belong to
    // the response are not freed a second time.
    ~Response() {
        for (zu::vor::WChar* text : texts) {
            WendoFreeText(text);
        }
    }
    // index runs from 0 to 4, and a slot may be set only once per object, because the old pointer
    // is overwritten without being freed.
    void set(int index, const zu::vor::WChar* text) {
        texts[index] = zu::vor::osdep::AllocCountedWideString(text);
    }
    // Fixes the meaning of the slots used by set: 0 machine, 1 environment name, 2 service class,
    // 3 URL, 4 database name. An environment answer never sets slot 4, so its databaseName stays
    // null.
    void handOver(RURESPONSE& response) noexcept {
        response.machine = texts[0];
        response.environmentName = texts[1];
        response.serviceClass = texts[2];
        response.url = texts[3];
        response.databaseName = texts[4];
        for (zu::vor::WChar*& text : texts) {
            text = nullptr;
        }
    }

private:
    zu::vor::WChar* texts[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

} // namespace

WideString LocalMachineName(const WideString& machine) {
    if (zu::vor::osdep::IsLocalHostName(machine)) {
        return zu::vor::osdep::GetCachedHostName();
    }
    return machine;
}

PMProcess::PMProcess(ProcessRegistry& registry_, const WideString& name_)
    : registry(&registry_), name(name_) {
    // The runtime receives this before the constructor has returned, so registry and name must be
    // set by then, which the initializers ensure.
    const std::int32_t status = RegisterProcess(name.c_str(), k_ServiceName, k_Version, this, &registration);
    // The member is cleared and nothing is released here; after the throw no destructor of this
    // class runs.
    if (status == wendo::k_AlreadyRegistered) {
        registration = nullptr;
        throw zu::vor::exception::DuplicateException2("Wendo process", k_SourceFile, k_DuplicateLine);
    }
    if (status < 0) {
        registration = nullptr; // stays unregistered; its end does nothing
    }
}

void PMProcess::unregister() {
    // Cleared before EndRegistration, so that a resolveDatabase loading the pointer from now on
    // fails at once instead of waiting for the message thread, which is busy here. A call that
    // loaded it earlier is stopped by the registry, which has already removed the entry.
    registry.store(nullptr);
    IWendoProcessRegistration* ending = registration;
    // The member is emptied before the calls, so a second unregister finds nothing to end or
    // release.
    registration = nullptr;
    if (ending != nullptr) {
        ending->EndRegistration();
        ending->Release();
    }
}

std::int32_t PMProcess::QueryInterface(const IID& iid, void** out) {
    return QueryRuntimeObject(*static_cast<IPMProcess*>(this), iid, out);
}

std::uint32_t PMProcess::AddRef() {
    return static_cast<std::uint32_t>(references.increment());
}

std::uint32_t PMProcess::Release() {
    return ReleaseRuntimeObject(this, references);
}

std::int32_t PMProcess::NewBrowser(IWendoBrowserReceiver* receiver, IWendoBrowser** browser) {
    if (browser == nullptr) {
        return wendo::k_Fail;
    }
    *browser = nullptr;
    // Tested after *browser is cleared, so a caller without a receiver still gets a null browser
    // along with the failure.
    if (receiver == nullptr) {
        return wendo::k_Fail;
    }
    return GuardedCall(__FILE__, __LINE__, wendo::k_Fail, [&] {
        *browser = new Browser(*receiver);
        return wendo::k_OK;
    });
}

std::int32_t PMProcess::ResolveURL(RUWHY why, const zu::vor::WChar* url, RURESPONSE* response) {
    if (response == nullptr) {
        return wendo::k_Fail;
    }
    // Done before the url test, so a null url also yields an empty response. Old contents are
    // overwritten, not freed: texts from an earlier call must be freed before the structure is
    // used again.
    std::memset(response, 0, sizeof *response);
    if (url == nullptr) {
        return wendo::k_Fail;
    }
    const std::int32_t status = GuardedCall(__FILE__, __LINE__, wendo::k_Fail, [&] {
        // Requests 3 and 4 get a status of their own, distinct from the general failure of unknown
        // ones; request 5, for example, falls to the default and gives k_Fail.
        switch (why) {
        case resolve::k_Subscribe:
        case resolve::k_Browse:
            return resolveEnvironment(why, url, *response);
        case 3:
        case 4:
            return k_NotHandledHere;
        case resolve::k_LoggingDatabase:
        case resolve::k_AlarmDatabase:
            return resolveDatabase(why, url, *response);
        default:
            return wendo::k_Fail;
        }
    });
    if (status < 0) {
        // A failure hands out nothing, also after a throw.
        std::memset(response, 0, sizeof *response);
    }
    return status;
}

std::int32_t PMProcess::resolveEnvironment(RUWHY why, const zu::vor::WChar* url, RURESPONSE& response) const {
    WideString machine;
    // Only the machine is taken out of the URL. The URL text itself goes back unchanged in slot 3,
    // unlike in resolveDatabase, which rebuilds it.
    const std::int32_t status = zu::vor::wurlparse::extractMachine(url, machine);
    if (status < 0) {
        return status;
    }
    Response texts;
    texts.set(0, machine.c_str());
    texts.set(1, PlugInManager::k_CTRL_ENV_NAME);
    texts.set(2, why == resolve::k_Subscribe ? k_RealTimeClass : k_BrowserClass);
    texts.set(3, url);
    texts.handOver(response);
    return wendo::k_OK;
}

std::int32_t PMProcess::resolveDatabase(RUWHY why, const zu::vor::WChar* url, RURESPONSE& response) const {
    WendoURL parsed;
    WideString process;
    try {
        parsed.parse(url);
        // The URL needs a machine element and a process element: one element fails, two or more
        // pass, and further ones stay in the URL that is returned.
        if (parsed.getKind() != WendoURL::k_MachineURL || parsed.getElementCount() < 2) {
            return wendo::k_Fail;
        }
        // A parent element has no name.
        parsed[0].setName(LocalMachineName(parsed[0].getName()));
        process = parsed[1].getName();
    } catch (const zu::vor::exception::SyntaxError&) {
        return wendo::k_Fail;
    }
    // Loaded once into a local, since unregister may store null between the test and the use.
    ProcessRegistry* owner = registry.load();
    config::DatabaseParams database;
    // Off the message thread this blocks the calling runtime thread until the lookup is answered
    // or failed.
    if (owner == nullptr ||
        !owner->findDatabase(this,
                             why == resolve::k_LoggingDatabase ? DatabaseLookup::Which::Logging
                                                               : DatabaseLookup::Which::Alarm,
                             process, database)) {
        return wendo::k_Fail;
    }
    Response texts;
    texts.set(0, LocalMachineName(database.computer).c_str());
    texts.set(1, k_RequestProcessor);
    texts.set(2, k_RequestProcessorClass);
    // Built from the parsed URL, so it carries the machine name as changed above and not the
    // caller's spelling.
    texts.set(3, parsed.toString().c_str());
    texts.set(4, database.database.c_str());
    texts.handOver(response);
    return wendo::k_OK;
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
