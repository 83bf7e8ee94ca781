// One plug-in module found in the system directory: the loaded module and the plug-in its entry
// function made, with the plug-in's name, id and kinds.
//
// A module "<dir>/<word>.out" exports "<word>_GetPlugInInterface" (GetPlugInEntryName), an entry
// of the form in CarriedPlugIns.h. The plug-in is released before its module is unloaded, on
// every path: once loaded, the module stays until the record is destroyed, which the loader
// leaves to the end of the engine's module (the plug-in's code may still be referred to after
// its release).
//
// Threads: the message thread, while the engine is built or destroyed; records are destroyed
// when the module's static objects are.
#pragma once

#include "zu/kestro/plugin/IPlugIn.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"
#include "zu/vor/osdep/SharedLibrary.h"

#include <cstdint>

namespace zu {
namespace kestro {

namespace plugin {
class IPlugInRx3;
} // namespace plugin

namespace main {

constexpr const char* k_PlugInLibrarySource = "zu/kestro/main/PlugInLibrary";
constexpr std::uint32_t k_PlugInPathLine = 53;      // InvalidArgument2 "PlugIn DLL path"
constexpr std::uint32_t k_PlugInNullEntryLine = 60; // an entry registered without an address
constexpr std::uint32_t k_PlugInNoInterfaceLine = 66;

// The entry name of a plug-in module's path: the file name without its last 4 characters (the
// extension), then "_GetPlugInInterface". A path of 4 characters or fewer, without a '.' fourth
// from its end, or whose file name is shorter than 4 characters (the '.' in a folder's name)
// throws InvalidArgument2 "PlugIn DLL path".
zu::vor::WideString GetPlugInEntryName(const zu::vor::WideString& path);

class PlugInLibrary {
public:
    // Loads the module of path (unloaded when the record is destroyed), then the plug-in
    // (load). A failure unloads the module again and passes on.
    PlugInLibrary(const zu::vor::WideString& path, plugin::IPlugInRx3* host);
    PlugInLibrary(const PlugInLibrary&) = delete;
    PlugInLibrary& operator=(const PlugInLibrary&) = delete;
    // Releases the plug-in if that was not done, then unloads the module. Never throws.
    ~PlugInLibrary();

    // Calls the module's entry with the host and fills name, id and kinds from the plug-in it
    // gave: through IPlugIn2 when the plug-in offers it (id 110), else its one kind and the id
    // of its name. Throws for a bad path, a missing entry, an entry answering null; whatever
    // throws after the entry gave a plug-in releases that plug-in first.
    plugin::IPlugIn* load(const zu::vor::WideString& path, plugin::IPlugInRx3* host);
    // Releases the plug-in once; afterwards the record holds none. A throwing release() passes
    // on, and is not called again.
    void releasePlugIn();

    const zu::vor::WideString& name() const noexcept { return m_name; }
    std::uint32_t id() const noexcept { return m_id; }
    const zu::vor::Vector<plugin::PlugInType>& types() const noexcept { return m_types; }
    // Null after releasePlugIn.
    plugin::IPlugIn* plugIn() const noexcept { return m_plugIn; }

private:
    // In this order, so that the plug-in goes before the module.
    zu::vor::osdep::SharedLibrary m_module;
    zu::vor::WideString m_name;
    std::uint32_t m_id = 0;
    zu::vor::Vector<plugin::PlugInType> m_types;
    plugin::IPlugIn* m_plugIn;
};

} // namespace main
} // namespace kestro
} // namespace zu
