/*
 * Turns the path of a module into a running plug-in and the facts about it. Construction loads the
 * module, then load() derives the entry name from the path, calls that entry with the host and
 * copies kinds, name and id into the record. The plug-in pointer reaches m_plugIn only when load()
 * returns to the constructor; releasePlugIn() empties that member, so the destructor can call it
 * again without a second release().
 */
#include "zu/kestro/main/PlugInLibrary.h"

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"
#include "zu/kestro/plugin/GetPlugInID.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/OSException.h"
#include "zu/vor/osdep/Path.h"

namespace zu {
namespace kestro {
namespace main {

namespace {

constexpr std::uint32_t k_ExtensionLength = 4; // ".out"
constexpr std::uint32_t k_DestructorLine = 120;

} // namespace

zu::vor::WideString GetPlugInEntryName(const zu::vor::WideString& path) {
    // The length is tested before the index is formed, which is unsigned: for a path of 3
    // characters, 3 - 4 would wrap around.
    const std::uint32_t length = path.size();
    const zu::vor::WideString file = zu::vor::osdep::GetFileName(path);
    // A '.' that stands in a folder's name leaves a file name without extension, shorter than
    // the 4 characters to be cut off.
    if (length <= k_ExtensionLength || path[length - k_ExtensionLength] != u'.' ||
        file.size() < k_ExtensionLength) {
        throw zu::vor::exception::InvalidArgument2("PlugIn DLL path", k_PlugInLibrarySource,
                                                   k_PlugInPathLine);
    }
    // For "/p/ab.out" the file name "ab.out" has 6 characters, 2 are kept, and the entry is
    // "ab_GetPlugInInterface".
    zu::vor::WideString entry = file.substr(0, file.size() - k_ExtensionLength);
    entry += u"_GetPlugInInterface";
    return entry;
}

// load() uses m_module and writes m_name, m_id and m_types, so m_plugIn must stay declared after
// all of them.
PlugInLibrary::PlugInLibrary(const zu::vor::WideString& path, plugin::IPlugInRx3* host)
    : m_module(path, true, false), m_plugIn(load(path, host)) {}

PlugInLibrary::~PlugInLibrary() {
    ReportingFailures(k_PlugInLibrarySource, k_DestructorLine, [this] { releasePlugIn(); });
}

plugin::IPlugIn* PlugInLibrary::load(const zu::vor::WideString& path, plugin::IPlugInRx3* host) {
    const zu::vor::WideString entryName = GetPlugInEntryName(path);
    void* entry = m_module.getFunctionPointer(entryName, false);
    // A name entered without an address is no function to call.
    if (entry == nullptr) {
        throw zu::vor::osdep::PosixError(zu::vor::NarrowString("SharedLibrary::getFunctionPointer failed"), 0,
                                         k_PlugInLibrarySource, k_PlugInNullEntryLine);
    }
    plugin::IPlugInRx* rx = host;
    plugin::IPlugIn* plugIn = reinterpret_cast<plugin::GetPlugInInterfaceFunction>(entry)(rx);
    if (plugIn == nullptr) {
        throw zu::vor::exception::UnexpectedError("Unable to get the Interface from the plug-in.",
                                                  k_PlugInLibrarySource, k_PlugInNoInterfaceLine);
    }
    // From here the plug-in may have started work that runs in the module's code: it must be
    // given up before the module goes.
    try {
        plugin::IPlugIn2* plugIn2 = nullptr;
        // Either cast gives null for what the plug-in does not offer, which leads to the
        // single-kind branch.
        if (auto* getInterface = dynamic_cast<IGetInterface*>(plugIn)) {
            plugIn2 = dynamic_cast<plugin::IPlugIn2*>(getInterface->getInterface(k_IPlugIn2ID));
        }
        if (plugIn2 != nullptr) {
            plugIn2->getTypes(m_types);
            m_name = plugIn2->getName();
            m_id = plugIn2->getID();
        } else {
            m_types.push_back(plugIn->getType());
            m_name = plugIn->getName();
            m_id = plugin::GetPlugInID(m_name);
        }
    } catch (...) {
        // m_plugIn is not set yet, so nothing else would release this plug-in. A failing release()
        // is only reported, which lets the first exception be the one rethrown.
        ReportingFailures(k_PlugInLibrarySource, k_PlugInNoInterfaceLine, [plugIn] { plugIn->release(); });
        throw;
    }
    return plugIn;
}

void PlugInLibrary::releasePlugIn() {
    plugin::IPlugIn* plugIn = m_plugIn;
    m_plugIn = nullptr;
    if (plugIn != nullptr) {
        plugIn->release();
    }
}

} // namespace main
} // namespace kestro
} // namespace zu
