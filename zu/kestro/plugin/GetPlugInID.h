// Plug-in ids. A plug-in with IPlugIn2 names its own id; one without gets the id of its name from
// the table of the known plug-ins, and 0 for any other name.
#pragma once

#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace plugin {

constexpr std::uint32_t k_RTClientPlugInID = 10000; // "WendoRTClient", carried by the module
constexpr std::uint32_t k_RTServerPlugInID = 20000; // "WendoRTServer", carried by the module
constexpr std::uint32_t k_GantrelPlugInID = 30000;  // "ZU Gantrel Plugin."
constexpr std::uint32_t k_VarkothPlugInID = 40000;  // "Varkoth 5"
constexpr std::uint32_t k_ZELPlugInID = 400;        // "ZEL", the storage plug-in carried by the module

// The client plug-in that a caller naming client plug-in 0 means.
constexpr std::uint32_t k_defaultRTClientPlugin = k_RTClientPlugInID;

// The id of a known name, compared without regard to ASCII case; 0 for the empty name and for
// any name not in the table.
std::uint32_t GetPlugInID(const zu::vor::WideString& name);

} // namespace plugin
} // namespace kestro
} // namespace zu
