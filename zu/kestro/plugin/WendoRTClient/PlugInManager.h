// The protocol client plug-in: binds the remote nodes of the configuration tree to variables of
// other computers through client points. Made by its exported entry after the runtime's socket
// layer has started; its destruction ends the runtime's real-time client and the socket layer.
//
// Threads: made, used and released on the message thread only.
#pragma once

#include "zu/kestro/plugin/IRealTimeClientPlugIn.h"

namespace zu {
namespace kestro {
namespace plugin {

class IPlugInRx;

namespace WendoRTClient {

class ClientPointManager;

class PlugInManager : public IRealTimeClientPlugIn {
public:
    // Names the host's queue factory and main queue to the message system, for the points'
    // posters. A failure of the host's services or of an allocation throws.
    explicit PlugInManager(IPlugInRx& host);
    PlugInManager(const PlugInManager&) = delete;
    PlugInManager& operator=(const PlugInManager&) = delete;

    zu::vor::WideString getName() override;
    PlugInType getType() override;
    void release() override;
    // Type 0 (VarData) and flags 3 (input and output) always; a new client point for a URL with a
    // machine name and more than two elements, else null (also when the runtime gave no real-time
    // object).
    IDataItem* getDataItem(const zu::vor::WendoURL& path, StreamDataType& type,
                           std::uint32_t& flags) override;
    virtual ~PlugInManager();

    ClientPointManager* getClientPointManager() const noexcept { return clientPoints; }

private:
    ClientPointManager* clientPoints = nullptr; // one reference
};

} // namespace WendoRTClient
} // namespace plugin
} // namespace kestro
} // namespace zu
