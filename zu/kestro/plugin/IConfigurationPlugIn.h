// A configuration plug-in: a source of configuration for the tree, which also keeps the state
// that monads of its configuration type save.
#pragma once

#include "zu/kestro/plugin/IPlugIn.h"

#include <cstdint>

class VarData;

namespace zu {
namespace kestro {

namespace config {
struct ConfigTypeInfo;
} // namespace config

namespace plugin {

class IConfigurationPlugIn : public IPlugIn2 {
public:
    // The record of the plug-in's configuration type; it lives as long as the plug-in.
    virtual const config::ConfigTypeInfo& getConfigInfo() = 0;
    // Loads the plug-in's configuration into the tree, once, while the engine starts.
    virtual void loadInitialConfig() = 0;
    virtual void saveState(std::uint32_t objectId, const VarData& state) = 0;
    // Writes what saveState kept.
    virtual void commit() = 0;
    virtual void preformOperation(std::uint32_t operation, const VarData& arguments) = 0;
};

} // namespace plugin
} // namespace kestro
} // namespace zu
