// The live points of one control environment, ordered by address, and their sweep when the
// environment leaves the runtime or goes away: while it runs the points' own removals change
// nothing, so the sweep meets every point once.
//
// Threads: the message thread only; no lock.
#pragma once

#include <cstdint>
#include <set>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

class ServerPoint;

class ServerPointSet {
public:
    ServerPointSet() = default;
    ServerPointSet(const ServerPointSet&) = delete;
    ServerPointSet& operator=(const ServerPointSet&) = delete;

    void insert(ServerPoint& point);
    // Nothing while a sweep runs.
    void remove(ServerPoint& point);
    // The point whose address the handle carries, null when the set does not hold it.
    ServerPoint* find(std::intptr_t handle) const;
    // Destroys every point held, in address order, and empties the set.
    void destroyAll() noexcept;

    bool empty() const noexcept { return points.empty(); }
    std::size_t size() const noexcept { return points.size(); }

private:
    std::set<ServerPoint*> points;
    bool sweeping = false;
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
