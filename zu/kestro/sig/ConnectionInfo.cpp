/*
 * Sets up and tears down the record that holds an item's stream types, flags and links. One
 * constructor takes type and flags directly, the other translates a browse item's access and
 * option bits into them. Both start with two empty peer sets and an owner.
 */
#include "zu/kestro/sig/ConnectionInfo.h"

#include "zu/kestro/config/BrowseItem.h"

namespace zu {
namespace kestro {
namespace sig {

// The second set's failed allocation frees the first: the unique_ptr member is already built.
ConnectionInfo::ConnectionInfo(IDataItem* owner_, StreamDataType type, StreamFlags flags)
    : owner(owner_), streamInfo{type, type, flags}, sinks(new PeerSet), sources(new PeerSet) {}

ConnectionInfo::ConnectionInfo(IDataItem* owner_, const BrowseItem& item)
    : owner(owner_), sinks(new PeerSet), sources(new PeerSet) {
    // This step assigns the flags while the later ones add to them, so it must stay first. An item
    // with sink, source and timed access ends with 1 + 2 + 12 = 15.
    if ((item.access & BrowseItem::k_AccessSink) != 0) {
        streamInfo.flags = k_FlagInput;
        streamInfo.inputType = item.dataType;
    }
    if ((item.access & BrowseItem::k_AccessSource) != 0) {
        streamInfo.flags |= k_FlagOutput;
        streamInfo.outputType = item.dataType;
    }
    // Both timing bits are set together, whichever directions the item has.
    if ((item.access & BrowseItem::k_AccessTimed) != 0) {
        streamInfo.flags |= k_FlagTimedInput | k_FlagTimedOutput;
    }
    if ((item.options & BrowseItem::k_OptionSinkDelta) != 0) {
        streamInfo.flags |= k_FlagSinkDelta;
    }
    if ((item.options & BrowseItem::k_OptionSourceDelta) != 0) {
        streamInfo.flags |= k_FlagSourceDelta;
    }
    if ((item.options & BrowseItem::k_OptionSinkCycleWatcher) != 0) {
        streamInfo.flags |= k_FlagSinkCycleWatcher;
    }
    if ((item.options & BrowseItem::k_OptionSourceCycleWatcher) != 0) {
        streamInfo.flags |= k_FlagSourceCycleWatcher;
    }
    if ((item.options & BrowseItem::k_OptionPassedOn) != 0) {
        streamInfo.flags |= k_FlagPassedOn;
    }
}

ConnectionInfo::~ConnectionInfo() {
    // The explicit resets release sources before sinks, whatever order the members are declared
    // in.
    sources.reset();
    sinks.reset();
}

bool ConnectionInfo::isConnected() const noexcept {
    // One link is enough; entries in the peer sets do not count.
    return requestInput != nullptr || input != nullptr || output != nullptr;
}

} // namespace sig
} // namespace kestro
} // namespace zu
