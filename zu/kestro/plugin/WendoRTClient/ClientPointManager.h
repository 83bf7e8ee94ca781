// The receiver of the runtime's real-time callbacks and holder of the real-time object through
// which client points subscribe. The runtime keeps a reference of its own while the real-time
// object lives; the last Release deletes the manager.
//
// Threads: made and released on the message thread; the runtime calls the receiver operations on
// its own threads, and OnDataChangeEx2 only hands the change to its point's poster.
#pragma once

#include "WendoRuntime.h"

#include <atomic>
#include <cstdint>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTClient {

class PlugInManager;

class ClientPointManager : public IWendoRealTimeReceiver3 {
public:
    // Count 1 (the plug-in's); registers with the runtime, whose failure leaves no real-time object.
    explicit ClientPointManager(PlugInManager& owner);
    ClientPointManager(const ClientPointManager&) = delete;
    ClientPointManager& operator=(const ClientPointManager&) = delete;

    std::int32_t QueryInterface(const IID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    std::int32_t OnDataChange(std::intptr_t clientHandle, std::uint32_t mask, const VarData& value,
                              std::uint32_t quality, const FILETIME& time) override;
    std::int32_t OnAttributeChange(std::intptr_t clientHandle, const ITEMDETAILS& details) override;
    std::int32_t OnStatusChange(std::intptr_t clientHandle, std::uint32_t status) override;
    std::int32_t OnInSync(std::uint32_t count) override;
    // The handle is the address of the client point that subscribed.
    std::int32_t OnDataChangeEx2(std::intptr_t clientHandle, std::uint32_t mask, const VarData& value,
                                 std::uint64_t quality, std::uint32_t status,
                                 const zu::vor::AbsTime& time) override;
    ~ClientPointManager() override;
    std::int32_t OnDataChangeEx(std::intptr_t clientHandle, std::uint32_t mask, const VarData& value,
                                std::uint64_t quality, const FILETIME& time) override;

    // Null when the runtime gave none.
    IWendoRealTime* getRealTime() const noexcept { return realTime; }
    PlugInManager& getOwner() const noexcept { return owner; }
    // Releases the real-time object, when one is held; the runtime then calls back no more.
    void releaseRealTime();

private:
    IWendoRealTime* realTime = nullptr;
    PlugInManager& owner;
    std::atomic<std::uint32_t> count;
};

} // namespace WendoRTClient
} // namespace plugin
} // namespace kestro
} // namespace zu
