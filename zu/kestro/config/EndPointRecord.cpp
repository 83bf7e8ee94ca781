#include "zu/kestro/config/EndPointRecord.h"

#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/vor/ExceptionReport.h"

#include <exception>

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/EndPointRecord";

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

template <typename Step>
void ReportingStep(Step step, std::uint32_t line) noexcept {
    try {
        step();
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, line);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, k_SourceFile, line);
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
    ReportingStep([&] { record->disconnectAll(); }, __LINE__);
    IDataItem* item = record->owner;
    if (item != nullptr) {
        ReportingStep([&] { item->release(); }, __LINE__);
    }
    record.reset();
}

} // namespace config
} // namespace kestro
} // namespace zu
