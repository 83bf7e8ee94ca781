/*
 * Holds points by bare address, so find() only compares a handle with the addresses held and reads
 * no memory through it; a stale or invented handle gives null.
 */
#include "zu/kestro/plugin/WendoRTServer/ServerPointSet.h"

#include "zu/kestro/plugin/WendoRTServer/ServerPoint.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

void ServerPointSet::insert(ServerPoint& point) {
    points.insert(&point);
}

void ServerPointSet::remove(ServerPoint& point) {
    if (!sweeping) {
        points.erase(&point);
    }
}

ServerPoint* ServerPointSet::find(std::intptr_t handle) const {
    auto it = points.find(reinterpret_cast<ServerPoint*>(handle));
    return it == points.end() ? nullptr : *it;
}

void ServerPointSet::destroyAll() noexcept {
    // Set before the loop: an erase by a dying point would invalidate the loop's iterator.
    sweeping = true;
    for (ServerPoint* point : points) {
        delete point; // reports nothing: its destruction has begun
    }
    points.clear();
    sweeping = false;
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
