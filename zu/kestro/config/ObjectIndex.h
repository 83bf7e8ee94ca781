// The numeric object ids of configured nodes and configured connections. One counter serves
// both: ids start at 1, grow by 1 per registration and are never handed out twice; 0 means no
// id.
#pragma once

#include <cstdint>
#include <map>

namespace zu {
namespace kestro {
namespace config {

class Monad;
class Node;
class NodeHandle;

class ObjectIndex {
public:
    ObjectIndex() noexcept = default;
    ObjectIndex(const ObjectIndex&) = delete;
    ObjectIndex& operator=(const ObjectIndex&) = delete;

    // Stores the node under the next id and writes the id into the node. A node that had an
    // id (a placeholder configured again) loses its old entry first, so the old id finds
    // nothing.
    void addNode(Node* node);
    // Stores the owner under the next id and returns it.
    std::uint32_t addConnection(Monad* owner);
    // A null handle for an unknown id.
    NodeHandle findNode(std::uint32_t id) const;
    Monad* findConnectionOwner(std::uint32_t id) const;
    // Nothing for an unknown id.
    void removeNode(std::uint32_t id) noexcept;
    void removeConnection(std::uint32_t id) noexcept;

    std::uint32_t getNextId() const noexcept { return nextId; }

private:
    std::uint32_t nextId = 1;
    std::map<std::uint32_t, Node*> nodes;             // not counted
    std::map<std::uint32_t, Monad*> connectionOwners; // not owned
};

} // namespace config
} // namespace kestro
} // namespace zu
