#include "zuRtFs.h"

#include <cstdlib>

#ifndef ZU_DEFAULT_RT_ROOT
#define ZU_DEFAULT_RT_ROOT "runtime"
#endif

std::string zuRtRoot() {
    // Read on every call: tests point it elsewhere, and static initialisers may call it first.
    const char* env = std::getenv("ZU_RT_ROOT");
    std::string root = (env != nullptr && *env != '\0') ? env : ZU_DEFAULT_RT_ROOT;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return root;
}

std::string zuRtHostPath(const char* controllerPath) {
    if (controllerPath == nullptr) {
        return std::string();
    }
    if (controllerPath[0] != '/') {
        return controllerPath;
    }
    return zuRtRoot() + controllerPath;
}
