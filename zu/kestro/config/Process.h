// The body of a process node. Its configuration, databases and periodic state saving come with
// the process objects themselves; what the tree needs of it now is its class (the anchor of
// paths rooted in a process) and its browse entry.
#pragma once

#include "zu/kestro/config/NodeBody.h"

namespace zu {
namespace kestro {
namespace config {

struct ProcessTestAccess;

class Process : public NodeBody {
public:
    // Kind 6, expandable, a branch.
    std::uint32_t getBrowseItem(BrowseItem& item) const override;

private:
    friend struct ProcessTestAccess;
    Process() = default;
};

} // namespace config
} // namespace kestro
} // namespace zu
