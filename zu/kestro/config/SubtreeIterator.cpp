/*
 * The stack never holds an exhausted cursor between calls, which is why atEnd() can go by
 * emptiness alone.
 */
#include "zu/kestro/config/SubtreeIterator.h"

namespace zu {
namespace kestro {
namespace config {

SubtreeIterator::SubtreeIterator(Node* node) {
    NodeChildIterator first{NodeHandle(node)};
    if (!first.atEnd()) {
        stack.push_back(first);
    }
}

void SubtreeIterator::advance() {
    if (stack.empty()) {
        return;
    }
    // A leaf's cursor is at its end already, so the loop pops it and moves the parent on.
    stack.push_back(NodeChildIterator(NodeHandle(current())));
    for (;;) {
        if (!stack.back().atEnd()) {
            return;
        }
        stack.pop_back();
        if (stack.empty()) {
            return;
        }
        stack.back().advance();
    }
}

} // namespace config
} // namespace kestro
} // namespace zu
