// What a server point reports to the control environment that owns its subscription, and how the
// environment finds a point again from the handle the runtime holds. Both control environments
// implement it.
//
// Threads: the message thread only.
#pragma once

#include "WendoRuntime.h"

#include <cstdint>

class VarData;

namespace zu {
namespace vor {
class AbsTime;
} // namespace vor

namespace kestro {
namespace plugin {
namespace WendoRTServer {

class ServerPoint;

// Masks of onDataChange: which of value, quality word, time stamp and status word are meant.
constexpr std::uint32_t k_DataValue = 1;
constexpr std::uint32_t k_DataQuality = 2;
constexpr std::uint32_t k_DataTime = 4;
constexpr std::uint32_t k_DataStatus = 8;

// Server status codes of the main queue's states, which both environments pass to their clients.
constexpr std::uint32_t k_QueueNormalStatus = 0;
constexpr std::uint32_t k_QueueCloseToOverflowStatus = 0x0ABC7000;
constexpr std::uint32_t k_QueueOverflownStatus = 0x0ABC7001;

class IControlEnvironment {
public:
    // A point of this environment was made, or is being destroyed.
    virtual void addPoint(ServerPoint& point) = 0;
    virtual void removePoint(ServerPoint& point) = 0;
    // The live point whose address the handle carries, or null.
    virtual ServerPoint* getPoint(std::intptr_t serverHandle) = 0;
    // New data of a point; only the fields the mask names mean anything. value and time may be
    // null.
    virtual void onDataChange(std::intptr_t handle, std::uint32_t mask, const VarData* value,
                              std::uint64_t quality, std::uint32_t status, const zu::vor::AbsTime* time) = 0;
    // The point's access rights may have changed.
    virtual void onAccessChange(std::intptr_t handle) = 0;
    virtual void onAttributeChange(std::intptr_t handle, const ITEMDETAILS& details) = 0;
    // Deliver what is pending.
    virtual void flush() = 0;

protected:
    // No table slot: an environment is never destroyed through this face.
    ~IControlEnvironment() = default;
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
