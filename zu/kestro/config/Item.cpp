#include "zu/kestro/config/Item.h"

namespace zu {
namespace kestro {
namespace config {

zu::vor::WChar Item::getParentSep() const {
    return u'.';
}

NodeBody* Item::newChild(Node* child, zu::vor::WChar) const {
    return new Item(child);
}

} // namespace config
} // namespace kestro
} // namespace zu
