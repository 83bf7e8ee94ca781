// A folder of the configuration tree: a node of its own class.
#pragma once

#include "zu/kestro/config/zel/Node.h"
#include "zu/kestro/config/zel/Schema.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class Folder : public Node {
public:
    explicit Folder(IzelObject* object) : Node(object) {}
    explicit Folder(const Object& object) : Node(object) {}

    static Folder create(Configuration& configuration) {
        return Folder(Node::create(configuration, KstFolderID));
    }
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
