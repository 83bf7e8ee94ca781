// A real-time client plug-in: it reaches variables of other computers for the remote nodes of
// the configuration tree.
#pragma once

#include "zu/kestro/plugin/IPlugIn.h"
#include "zu/kestro/sig/StreamDataType.h"

#include <cstdint>

namespace zu {
namespace vor {
class WendoURL;
} // namespace vor

namespace kestro {

class IDataItem;

namespace plugin {

class IRealTimeClientPlugIn : public IPlugIn {
public:
    // A new data item for the variable at path, with its value type and connection flags filled
    // in; null when the plug-in cannot reach the path. The caller ends the item with release().
    virtual IDataItem* getDataItem(const zu::vor::WendoURL& path, StreamDataType& type,
                                   std::uint32_t& flags) = 0;

protected:
    ~IRealTimeClientPlugIn() = default;
};

} // namespace plugin
} // namespace kestro
} // namespace zu
