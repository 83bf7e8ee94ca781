/*
 * Implements the reference-counted object the runtime calls back, and uses one of its
 * notifications. OnDataChangeEx2 turns the client handle into the point that subscribed and posts
 * the change there; the other notifications are answered with success and ignored. The count is
 * atomic because references may be taken and dropped on different threads.
 */
#include "zu/kestro/plugin/WendoRTClient/ClientPointManager.h"

#include "zu/kestro/plugin/WendoRTClient/ClientPoint.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTClient {

ClientPointManager::ClientPointManager(PlugInManager& owner_) : owner(owner_), count(1) {
    // The count is already 1 when the runtime first sees this object, so an AddRef and Release
    // pair inside the call cannot delete it.
    NewWendoRealTime(0, this, &realTime);
}

ClientPointManager::~ClientPointManager() = default;

std::int32_t ClientPointManager::QueryInterface(const IID& iid, void** out) {
    if (out == nullptr) {
        return wendo::k_Fail;
    }
    if (iid == IID_IUnknown || iid == IID_IWENDOREALTIMERECEIVER || iid == IID_IWENDOREALTIMERECEIVER3) {
        *out = static_cast<IWendoRealTimeReceiver3*>(this);
        AddRef();
        return wendo::k_OK;
    }
    *out = nullptr;
    return wendo::k_NoInterface;
}

std::uint32_t ClientPointManager::AddRef() {
    return ++count;
}

std::uint32_t ClientPointManager::Release() {
    // Kept in a local because the object may be gone by the return, and count must not be read
    // then.
    const std::uint32_t left = --count;
    if (left == 0) {
        delete this;
    }
    return left;
}

std::int32_t ClientPointManager::OnDataChange(std::intptr_t, std::uint32_t, const VarData&, std::uint32_t,
                                              const FILETIME&) {
    return wendo::k_OK;
}

std::int32_t ClientPointManager::OnAttributeChange(std::intptr_t, const ITEMDETAILS&) {
    return wendo::k_OK;
}

std::int32_t ClientPointManager::OnStatusChange(std::intptr_t, std::uint32_t) {
    return wendo::k_OK;
}

std::int32_t ClientPointManager::OnInSync(std::uint32_t) {
    return wendo::k_OK;
}

std::int32_t ClientPointManager::OnDataChangeEx2(std::intptr_t clientHandle, std::uint32_t mask,
                                                 const VarData& value, std::uint64_t quality,
                                                 std::uint32_t status, const zu::vor::AbsTime& time) {
    // Undoes the cast in ClientPoint's constructor. With several base classes, a handle made from
    // a base pointer could be a different address, which this cast would not correct.
    auto* point = reinterpret_cast<ClientPoint*>(clientHandle);
    if (point != nullptr) {
        point->postDataChange(mask, value, quality, status, time);
    }
    return wendo::k_OK;
}

std::int32_t ClientPointManager::OnDataChangeEx(std::intptr_t, std::uint32_t, const VarData&, std::uint64_t,
                                                const FILETIME&) {
    return wendo::k_OK;
}

void ClientPointManager::releaseRealTime() {
    if (realTime != nullptr) {
        // The member is cleared before the Release, so a call arriving during it sees null and a
        // second releaseRealTime does nothing.
        IWendoRealTime* held = realTime;
        realTime = nullptr;
        held->Release();
    }
}

} // namespace WendoRTClient
} // namespace plugin
} // namespace kestro
} // namespace zu
