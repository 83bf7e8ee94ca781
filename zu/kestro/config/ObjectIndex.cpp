/*
 * Hands out ids from one counter and maps them back to nodes or connection owners; the maps hold
 * plain pointers, so an entry keeps nothing alive and must be removed before its object goes.
 */
#include "zu/kestro/config/ObjectIndex.h"

#include "zu/kestro/config/Node.h"

namespace zu {
namespace kestro {
namespace config {

void ObjectIndex::addNode(Node* node) {
    std::map<std::uint32_t, Node*>::iterator old = nodes.find(node->objectId);
    // The entry goes only if it still maps to this very node, so a stale id cannot erase another
    // node's entry.
    if (old != nodes.end() && old->second == node) {
        nodes.erase(old);
    }
    nodes.emplace(nextId, node);
    node->objectId = nextId;
    ++nextId;
}

std::uint32_t ObjectIndex::addConnection(Monad* owner) {
    connectionOwners.emplace(nextId, owner);
    return nextId++;
}

NodeHandle ObjectIndex::findNode(std::uint32_t id) const {
    std::map<std::uint32_t, Node*>::const_iterator it = nodes.find(id);
    return it == nodes.end() ? NodeHandle() : NodeHandle(it->second);
}

Monad* ObjectIndex::findConnectionOwner(std::uint32_t id) const {
    std::map<std::uint32_t, Monad*>::const_iterator it = connectionOwners.find(id);
    return it == connectionOwners.end() ? nullptr : it->second;
}

void ObjectIndex::removeNode(std::uint32_t id) noexcept {
    nodes.erase(id);
}

void ObjectIndex::removeConnection(std::uint32_t id) noexcept {
    connectionOwners.erase(id);
}

} // namespace config
} // namespace kestro
} // namespace zu
