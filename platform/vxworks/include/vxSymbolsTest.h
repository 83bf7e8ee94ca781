// Controls of the symbol table and the module loader for tests only. Product code never calls
// these.
//
// Names can also be made absent for a whole test executable, before any static initialiser
// looks them up: the environment variable ZU_VX_ABSENT_SYMBOLS, a comma-separated list of names,
// is read at the first lookup.
#pragma once

#include "vxLoadLibrary.h"

#include <cstdint>

namespace vxtest {

// While absent, a name is not found, wherever it would come from (symAdd, the platform's own
// names, a loaded module). absent false brings it back.
void symbolAbsent(const char* name, bool absent);

// What the module loader did since the process started.
struct LibraryCounts {
    std::uint32_t loads = 0; // successful VxLoadLibraryFromPath calls
    std::uint32_t frees = 0; // successful VxFreeLibrary calls
    std::uint32_t open = 0;  // handles loaded and not yet freed
};
LibraryCounts libraryCounts();

// The number of open handles of the module loaded from that host path.
std::uint32_t libraryOpenCount(const char* hostPath);

} // namespace vxtest
