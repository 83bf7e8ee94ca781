// The two runtime modules whose presence in the system directory enables the classic protocol
// mode, as empty files, each made when asked and removed at the end.
#pragma once

#include "zuRtFs.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class RuntimeModules {
public:
    RuntimeModules(bool objectEnvironment = true, bool socket = true) {
        std::filesystem::create_directories(zuRtHostPath("/c/zu-rt/system"));
        if (objectEnvironment) {
            std::ofstream(path("qyobenv_impl"), std::ios::binary | std::ios::trunc);
        }
        if (socket) {
            std::ofstream(path("qysock_impl"), std::ios::binary | std::ios::trunc);
        }
    }
    ~RuntimeModules() {
        std::error_code ignored;
        std::filesystem::remove(path("qyobenv_impl"), ignored);
        std::filesystem::remove(path("qysock_impl"), ignored);
    }
    RuntimeModules(const RuntimeModules&) = delete;
    RuntimeModules& operator=(const RuntimeModules&) = delete;

private:
    static std::string path(const char* name) {
        return zuRtHostPath("/c/zu-rt/system") + "/" + name + ".out";
    }
};

} // namespace testsupport
