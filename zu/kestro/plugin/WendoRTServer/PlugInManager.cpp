#include "zu/kestro/plugin/WendoRTServer/PlugInManager.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

const zu::vor::WChar PlugInManager::k_CTRL_ENV_NAME[] = u"KestroCtrlEnv";

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
