#include "zu/kestro/plugin/WendoRTServer/ItemBrowserMixin.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

IItemBrowser* ItemBrowserMixin::itemBrowser_ = nullptr;

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
