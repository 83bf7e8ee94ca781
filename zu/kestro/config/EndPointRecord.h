// The connection record of a tree node's end point (a monad, an item of a monad, a remote
// variable) owns the data item it describes: the item is released when the record goes, and the
// record goes only after it was disconnected from every peer, so that no peer keeps a pointer to
// it or to its item.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/StreamInfo.h"

#include <memory>

namespace zu {
namespace kestro {

class BrowseItem;
class IDataItem;

namespace config {

using EndPointRecord = std::unique_ptr<sig::ConnectionInfo>;

// A record of item (may be null) whose types and flags come from entry; item is the record's
// from here, and is released when the record cannot be made.
EndPointRecord NewEndPointRecord(IDataItem* item, const BrowseItem& entry);
// The same with one value type for both sides and the given flags.
EndPointRecord NewEndPointRecord(IDataItem* item, StreamDataType type, sig::StreamFlags flags);

// Disconnects the record from every peer, releases its data item, then deletes it; nothing for
// none. A failure of a step is reported and the later steps still run.
void DropEndPointRecord(EndPointRecord& record) noexcept;

} // namespace config
} // namespace kestro
} // namespace zu
