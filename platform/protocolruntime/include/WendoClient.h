// What a user's client program needs beyond the real-time object: a folder's listing from the
// machine a URL names (a machine lists its processes). Waits, bounded, for the answer: for
// programs, never for plug-ins.
#pragma once

#include "WendoFrame.h"

#include <string>
#include <vector>

namespace wendo {

std::int32_t BrowseRemote(const std::u16string& url, std::vector<frame::Entry>& entries);

} // namespace wendo
