// One process of the configuration tree made known to the protocol runtime: clients find it by
// name, get browsers below it and resolve URLs that start with it.
//
// Lifetime: the creator, the process registry, holds the first reference and gives it back after
// it has ended the registration; the runtime counts its own; the object goes with the last
// release, whoever gives it.
//
// Threads: construction and unregister on the message thread; the IPMProcess operations on the
// runtime's threads, any number at once. Requests 6 and 7 read the tree, through the registry,
// on the message thread.
#pragma once

#include "WendoRuntime.h"
#include "zu/kestro/plugin/WendoRTServer/RuntimeObject.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/WChar.h"
#include "zu/vor/osdep/AtomicInt32.h"

#include <atomic>
#include <cstdint>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

class ProcessRegistry;

// The requests of ResolveURL that this engine answers.
namespace resolve {
constexpr RUWHY k_Subscribe = 1;
constexpr RUWHY k_Browse = 2;
constexpr RUWHY k_LoggingDatabase = 6;
constexpr RUWHY k_AlarmDatabase = 7;
} // namespace resolve

class PMProcess final : public IPMProcess {
public:
    static constexpr const char* k_SourceFile = "zu/kestro/plugin/WendoRTServer/PMProcess";
    static constexpr std::uint32_t k_DuplicateLine = 64;
    static constexpr const zu::vor::WChar* k_ServiceName = u"fervsrv";
    static constexpr const zu::vor::WChar* k_Version = u"5.5.0.49152";

    // Registers name with the runtime. A name registered already throws DuplicateException2
    // ("Wendo process"), nothing left behind; any other refusal leaves the object unregistered.
    PMProcess(ProcessRegistry& registry, const zu::vor::WideString& name);
    PMProcess(const PMProcess&) = delete;
    PMProcess& operator=(const PMProcess&) = delete;

    // Ends the runtime's registration, when there is one, and releases it; requests 6 and 7
    // fail from then on. Message thread.
    void unregister();
    const zu::vor::WideString& getName() const noexcept { return name; }
    bool isRegistered() const noexcept { return registration != nullptr; }

    // ---- IPMProcess
    std::int32_t QueryInterface(const IID& iid, void** out) override;
    std::uint32_t AddRef() override;
    // The release that reaches 0 deletes the object.
    std::uint32_t Release() override;
    std::int32_t NewBrowser(IWendoBrowserReceiver* receiver, IWendoBrowser** browser) override;
    // The response is zeroed first and holds texts only on success; the caller frees them.
    std::int32_t ResolveURL(RUWHY why, const zu::vor::WChar* url, RURESPONSE* response) override;

private:
    template <typename T>
    friend std::uint32_t ReleaseRuntimeObject(T* object, zu::vor::osdep::AtomicInt32& references);

    ~PMProcess() = default;

    std::int32_t resolveEnvironment(RUWHY why, const zu::vor::WChar* url, RURESPONSE& response) const;
    std::int32_t resolveDatabase(RUWHY why, const zu::vor::WChar* url, RURESPONSE& response) const;

    std::atomic<ProcessRegistry*> registry; // not owned; null once unregistered
    zu::vor::osdep::AtomicInt32 references{1};
    IWendoProcessRegistration* registration = nullptr;
    zu::vor::WideString name;
};

// The local form of a machine name: the cached host name when the name names this host, else
// the name unchanged.
zu::vor::WideString LocalMachineName(const zu::vor::WideString& machine);

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
