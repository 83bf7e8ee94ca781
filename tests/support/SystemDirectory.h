// Fills a test's controller system directory with chosen modules from the store folder the
// build fills (/c/zu-rt/store), for tests whose cases differ in what the directory holds.
#pragma once

#include "zuRtFs.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The system directory holds exactly the files named, copied from the store; it does not exist
// at all when unreadable is set.
inline void StockSystemDirectory(const std::vector<std::string>& files, bool unreadable = false) {
    namespace fs = std::filesystem;
    const fs::path system = zuRtHostPath("/c/zu-rt/system");
    fs::remove_all(system);
    if (unreadable) {
        return;
    }
    fs::create_directories(system);
    const fs::path store = zuRtHostPath("/c/zu-rt/store");
    for (const std::string& file : files) {
        fs::copy_file(store / file, system / file);
    }
}

} // namespace testsupport
