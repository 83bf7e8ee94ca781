// The storage service stand-in's store, made afresh from the checked-in seed that ZU_SEED_SOURCE
// names, for tests that start the engine on its default configuration.
#pragma once

#include "zelTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace testsupport {

// The controls reset, no store, and the seed in its place; false (with the failure added) when
// the seed cannot be had.
inline bool SeedTheStore(zeltest::Controls& c) {
    c.reset();
    ::unlink(c.storePath().c_str());
    const char* seed = std::getenv("ZU_SEED_SOURCE");
    if (seed == nullptr) {
        ADD_FAILURE() << "ZU_SEED_SOURCE is not set";
        return false;
    }
    std::ifstream in(seed, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The store's folder may not exist yet.
    std::filesystem::create_directories(std::filesystem::path(c.seedPath()).parent_path());
    std::ofstream out(c.seedPath(), std::ios::binary | std::ios::trunc);
    out << bytes.str();
    out.close();
    if (!in || !out.good()) {
        ADD_FAILURE() << "cannot copy " << seed << " to " << c.seedPath();
        return false;
    }
    return true;
}

// The controls reset, and neither the store nor its seed left.
inline void ClearTheStore(zeltest::Controls& c) {
    c.reset();
    ::unlink(c.storePath().c_str());
    ::unlink(c.seedPath().c_str());
}

} // namespace testsupport
