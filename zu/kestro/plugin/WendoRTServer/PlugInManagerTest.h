// For tests only, never used by product code: a plug-in manager that owns nothing, made on a
// given message thread.
#pragma once

#include "zu/kestro/plugin/WendoRTServer/PlugInManager.h"

#include <memory>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

struct PlugInManagerTestAccess {
    struct Delete {
        void operator()(PlugInManager* manager) const noexcept { delete manager; }
    };
    using Ptr = std::unique_ptr<PlugInManager, Delete>;

    static Ptr make(const zu::vor::osdep::ThreadID& owner) { return Ptr(new PlugInManager(owner)); }
    // The XT environment the flush reaches; the manager holds no reference to it.
    static void setXTEnvironment(PlugInManager& manager, QRXXTControlEnvironment* environment) {
        manager.xtEnvironment = environment;
    }
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
