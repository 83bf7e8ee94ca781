// The entry functions of plug-ins. Every plug-in, carried or in a module of its own, is made by
// one: it takes the engine's IPlugInRx (null when there is no host) and answers a new plug-in, or
// null when it cannot serve this host.
//
// The three plug-ins the module carries are called directly through the names below; a plug-in
// module exports an entry named after its file (see PlugInLibrary).
#pragma once

namespace zu {
namespace kestro {
namespace plugin {

class IPlugIn;
class IPlugInRx;

using GetPlugInInterfaceFunction = IPlugIn* (*)(IPlugInRx* host);

} // namespace plugin
} // namespace kestro
} // namespace zu

extern "C" {
// The protocol server, an IRealTimeServerPlugIn named "WendoRTServer".
zu::kestro::plugin::IPlugIn*
zu_kestro_plugin_WendoRTServer_GetPlugInInterface(zu::kestro::plugin::IPlugInRx* host);
// The protocol client, an IRealTimeClientPlugIn named "WendoRTClient".
zu::kestro::plugin::IPlugIn*
zu_kestro_plugin_WendoRTClient_GetPlugInInterface(zu::kestro::plugin::IPlugInRx* host);
// The configuration storage, an IConfigurationPlugIn named "ZEL" (id 400).
zu::kestro::plugin::IPlugIn* zu_kestro_plugin_zel_GetPlugInInterface(zu::kestro::plugin::IPlugInRx* host);
}
