// The connection record of an item: which item it describes, what the item can be (its stream
// unit), the end-point records it is connected to, and the links of its first hop in each
// direction. The wiring decides about a connection from two records alone and keeps all of its
// bookkeeping in them.
//
// End-point records are made with an owner and carry the two peer sets; they belong to the
// configuration tree's nodes and connection objects. Adapter records are default-made, carry no
// peer sets, and are a base of their adapter, which points the owner at itself.
//
// Invariants: at most one of input and requestInput is set; the links describe only the first
// hop, not the peer at the far end of a chain; A's sinks hold B exactly when B's sources hold A.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/sig/StreamInfo.h"

#include <memory>
#include <set>

namespace zu {
namespace kestro {

class BrowseItem;
class IDataItem;
class IRequestSource;
class ISink;
class ISource;

namespace sig {

class ConnectionInfo {
public:
    // End-point records connected to this one; ordered by address.
    using PeerSet = std::set<ConnectionInfo*>;

    // An adapter's record: no owner yet, types 4 and 4, flags 0, no peer sets, no links.
    ConnectionInfo() noexcept = default;
    // An end-point record with one value type for both sides and the given flags.
    ConnectionInfo(IDataItem* owner, StreamDataType type, StreamFlags flags);
    // An end-point record whose types and flags follow the browse item's access, data type and
    // options.
    ConnectionInfo(IDataItem* owner, const BrowseItem& item);
    // Frees the peer sets. Disconnects nothing and calls nobody: an end point that may still be
    // connected calls disconnectAll first.
    ~ConnectionInfo();

    ConnectionInfo(const ConnectionInfo&) = delete;
    ConnectionInfo& operator=(const ConnectionInfo&) = delete;

    // True while the item takes part in a hop in either direction.
    bool isConnected() const noexcept;

    // Disconnects every source from this record, then this record from every sink. Defined with
    // the wiring's connect and disconnect.
    void disconnectAll();

    IDataItem* owner = nullptr; // not owned
    StreamInfo streamInfo;
    std::unique_ptr<PeerSet> sinks;         // peers this item feeds as source; null in adapter records
    std::unique_ptr<PeerSet> sources;       // peers feeding this item as sink; null in adapter records
    ISink* output = nullptr;                // sink face of the next item downstream, while feeding a hop
    ISource* input = nullptr;               // source face upstream, while fed through a full hop
    IRequestSource* requestInput = nullptr; // request face upstream, while fed through a request hop
};

} // namespace sig
} // namespace kestro
} // namespace zu
