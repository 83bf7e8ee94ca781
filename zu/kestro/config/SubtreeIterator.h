// A pre-order, depth-first walk over the descendants of a node (not the node itself): a node,
// then everything below it, then its next sibling, siblings in name order.
//
// A stack of child cursors, one per level of the current path. Each cursor holds its parent
// and its current child and finds the next child by name, so the nodes on the current path
// stay alive and the walk stays sound while bodies change the tree under it: a child added
// behind the current one is visited, one removed before its turn is not.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/config/Node.h"

#include <deque>

namespace zu {
namespace kestro {
namespace config {

class SubtreeIterator {
public:
    explicit SubtreeIterator(Node* node);

    bool atEnd() const noexcept { return stack.empty(); }
    // The node reached; only when not at the end.
    Node* current() const noexcept { return stack.back().current(); }
    // Into the current node's children first, else on to the next node in walk order.
    void advance();

private:
    std::deque<NodeChildIterator> stack;
};

} // namespace config
} // namespace kestro
} // namespace zu
