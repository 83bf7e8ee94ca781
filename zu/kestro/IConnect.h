// Connections on demand and effective access lists: what monads and the protocol server ask of
// the configuration tree about paths they do not own.
//
// Declaration order is the order of the virtual table slots, which monad and plug-in libraries
// built apart rely on.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/sig/StreamDataType.h"
#include "zu/vor/Interface.h"

#include <cstdint>

namespace zu {
namespace security {
class ACL;
} // namespace security

namespace vor {
class WendoURL;
} // namespace vor

namespace kestro {

class IConnection;
class IDataItem;

class IConnect {
public:
    // A new connection of item (value type, connection flags) to slavePath; a relative slave
    // path is resolved against contextPath, an absolute path. The caller releases it.
    virtual IConnection* newConnection(IDataItem* item, StreamDataType type, std::uint32_t flags,
                                       const zu::vor::WendoURL& slavePath,
                                       const zu::vor::WendoURL& contextPath, bool createsTag) = 0;
    // The lists of the path's node and of its ancestors merged into the default list.
    virtual zu::security::ACL getEffectiveACL(const zu::vor::WendoURL& path) = 0;

protected:
    ~IConnect() = default;
};

class IConnect2 : public IConnect, public zu::vor::Interface {
public:
    using IConnect::newConnection;
    // As the first form; a slave on another computer is served by the client plug-in of that id
    // (0: the default one).
    virtual IConnection* newConnection(IDataItem* item, StreamDataType type, std::uint32_t flags,
                                       const zu::vor::WendoURL& slavePath,
                                       const zu::vor::WendoURL& contextPath, std::uint32_t clientPlugInId,
                                       bool createsTag) = 0;
    ~IConnect2() override = default;
};

} // namespace kestro
} // namespace zu
