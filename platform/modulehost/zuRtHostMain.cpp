// zu-rt-host: the controller's module loader on this machine. It is the program that provides the
// platform layers to the module (the kernel stand-in and the time service are linked in and
// exported, as the controller's kernel provides its names), gives the module a root for the
// controller's file system, and runs it once from load to unload.
#include "zuRtHost.h"
#include "zuRtHostBuild.h"

#include <stdlib.h>

#include <cstdio>
#include <stdexcept>

namespace {

// What the build keeps: the modules each fresh root gets, at their controller paths.
const zurthost::RootModule k_RootModules[] = {
    ZU_RT_HOST_ROOT_MODULES{"", ""},
};

} // namespace

int main(int argc, char** argv) {
    zurthost::HostOptions options;
    const std::string refused = zurthost::ParseHostOptions(argc - 1, argv + 1, options);
    if (!refused.empty()) {
        zurthost::HostError(refused);
        std::fputs(zurthost::HostUsage().c_str(), stderr);
        return 2;
    }
    if (options.help) {
        std::fputs(zurthost::HostUsage().c_str(), stdout);
        return 0;
    }
    const std::string module = options.module.empty() ? ZU_RT_HOST_MODULE : options.module;
    if (module.empty()) {
        zurthost::HostError("this build has no kestrort.out; name a module with --module");
        return 1;
    }
    std::string root;
    try {
        if (options.root.empty()) {
            std::vector<zurthost::RootModule> modules;
            for (const zurthost::RootModule& m : k_RootModules) {
                if (!m.file.empty()) {
                    modules.push_back(m);
                }
            }
            root = zurthost::MakeFreshRoot(ZU_RT_HOST_RUNTIME, modules);
            zurthost::HostLine("root " + root + " (fresh, from " + ZU_RT_HOST_RUNTIME +
                               "; --root uses it again)");
        } else {
            root = zurthost::UseRootAsItStands(options.root);
            zurthost::HostLine("root " + root + " (as it stands)");
        }
    } catch (const std::exception& e) {
        zurthost::HostError(e.what());
        return 1;
    }
    // Before the module is loaded: its static objects may read the file system already.
    ::setenv("ZU_RT_ROOT", root.c_str(), 1);
    zurthost::BlockStopSignals();
    return zurthost::RunModule(module, options);
}
