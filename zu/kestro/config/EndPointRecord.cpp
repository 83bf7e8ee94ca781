/*
 * Ties a data item's release to its connection record: creation takes the item over even when it
 * fails, and dropping takes both down in a fixed order.
 */
#include "zu/kestro/config/EndPointRecord.h"

#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/sig/IDataItem.h"

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/EndPointRecord";

// The item is released only if make throws; once the record exists, wrapping it cannot throw, so
// no second release can follow.
template <typename Make>
EndPointRecord Adopting(IDataItem* item, Make make) {
    try {
        return EndPointRecord(make());
    } catch (...) {
        if (item != nullptr) {
            item->release();
        }
        throw;
    }
}

} // namespace

EndPointRecord NewEndPointRecord(IDataItem* item, const BrowseItem& entry) {
    return Adopting(item, [&] { return new sig::ConnectionInfo(item, entry); });
}

EndPointRecord NewEndPointRecord(IDataItem* item, StreamDataType type, sig::StreamFlags flags) {
    return Adopting(item, [&] { return new sig::ConnectionInfo(item, type, flags); });
}

void DropEndPointRecord(EndPointRecord& record) noexcept {
    if (!record) {
        return;
    }
    main::ReportingFailures(k_SourceFile, __LINE__, [&] { record->disconnectAll(); });
    // The pointer is fetched before the record is deleted, and released only after disconnecting,
    // while no peer should still reach it.
    IDataItem* item = record->owner;
    if (item != nullptr) {
        main::ReportingFailures(k_SourceFile, __LINE__, [&] { item->release(); });
    }
    record.reset();
}

} // namespace config
} // namespace kestro
} // namespace zu
