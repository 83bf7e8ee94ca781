#include "zu/kestro/config/Process.h"

#include "zu/kestro/config/BrowseItem.h"

namespace zu {
namespace kestro {
namespace config {

std::uint32_t Process::getBrowseItem(BrowseItem& item) const {
    NodeBody::getBrowseItem(item);
    item.kind = BrowseItem::k_KindProcess;
    return k_StatusDone;
}

} // namespace config
} // namespace kestro
} // namespace zu
