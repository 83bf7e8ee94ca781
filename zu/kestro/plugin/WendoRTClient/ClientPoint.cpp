/*
 * Keeps one subscription to a remote variable and moves data between it and the signal graph. An
 * incoming change is packed into a message by postDataChange, comes back through the poster to
 * deliverDataChange and leaves through the connected sink's writable stream. A write goes straight
 * to the remote point, and both read calls share readRemote. Connecting or disconnecting a request
 * input switches the remote point's active flag. remotePoint is null after a failed subscription
 * and writable is null without a fitting output, so each path tests the one it needs first.
 */
#include "zu/kestro/plugin/WendoRTClient/ClientPoint.h"

#include "zu/kestro/timer/TimerQ.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/Quality.h"
#include "zu/vor/WendoURL.h"

#include "WendoRuntime.h"

#include <exception>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTClient {

namespace {

constexpr char k_SourceFile[] = "zu/kestro/plugin/WendoRTClient/ClientPoint";
constexpr std::uint32_t k_PostFailureLine = 314;

// Bits of the mask that comes with a change or a read; they combine, so mask 3 carries a value and
// a quality but no time and no status.
constexpr std::uint32_t k_MaskValue = 1;
constexpr std::uint32_t k_MaskQuality = 2;
constexpr std::uint32_t k_MaskTime = 4;
constexpr std::uint32_t k_MaskStatus = 8;

// What a subscription announces: the flags and the sync mode are given, with the flags word the
// client asks every point for.
constexpr std::uint32_t k_SubscribeFieldMask = 0x41;
constexpr std::uint16_t k_SubscribeFlags = 7;

constexpr std::uint16_t k_ActiveFlag = 8;
// Added to the 32-bit quality word when the full quality is judged bad, as the upper half is cut
// off there.
constexpr std::uint32_t k_BadQualityBit = 0x80000000u;

} // namespace

// The poster is built before the body runs, so a change that arrives while Subscribe is still
// working can already be queued. The address given as client handle comes back with each change
// and is cast to ClientPoint, so it must be passed as exactly this type.
ClientPoint::ClientPoint(IWendoRealTime& realTime, const zu::vor::WendoURL& url) : poster(*this) {
    ITEMSTATE state;
    state.fieldMask = k_SubscribeFieldMask;
    state.flags = k_SubscribeFlags;
    state.syncMode = 0;
    const zu::vor::WideString text = url.toString();
    IUnknown* subscription = nullptr;
    const std::int32_t status =
        realTime.Subscribe(text.c_str(), reinterpret_cast<std::intptr_t>(this), &state, &subscription);
    // Success without an object counts as a failure too, and remotePoint then stays null.
    if (status >= 0 && subscription != nullptr) {
        void* point = nullptr;
        if (subscription->QueryInterface(IID_IWENDOREALTIMEPOINT3, &point) >= 0) {
            remotePoint = static_cast<IWendoRealTimePoint3*>(point);
        }
        // A successful query gave remotePoint a reference of its own, so this one is given back in
        // both cases.
        subscription->Release();
    }
}

ClientPoint::~ClientPoint() {
    // Waits for a callback in flight; none comes after. The poster then drops what is queued.
    if (remotePoint != nullptr) {
        // Done in the body, while the members still exist, because a callback that is just
        // finishing uses the poster.
        remotePoint->Release();
        remotePoint = nullptr;
    }
}

// ---- IDataItem

zu::kestro::ISink* ClientPoint::connectInput(zu::kestro::ISource*) {
    return nullptr;
}

zu::kestro::ISink* ClientPoint::connectRequestInput(zu::kestro::IRequestSource*) {
    setRemoteActive(true);
    return this;
}

zu::kestro::ISink* ClientPoint::getSink() {
    return this;
}

zu::kestro::ISource* ClientPoint::connectOutput(zu::kestro::ISink* newSink) {
    // The stream is looked up once and kept for all later changes. A sink whose stream does not
    // take VarData leaves writable null, and deliverDataChange then drops what arrives.
    sink = newSink;
    writable =
        newSink != nullptr ? dynamic_cast<zu::kestro::IWritable<VarData>*>(newSink->getWritable()) : nullptr;
    return this;
}

zu::kestro::ISource* ClientPoint::getSource() {
    return this;
}

zu::kestro::IRequestSource* ClientPoint::connectRequestOutput(zu::kestro::ISink* newSink) {
    return connectOutput(newSink);
}

zu::kestro::IRequestSource* ClientPoint::getRequestSource() {
    return this;
}

void ClientPoint::disconnectInput() {
    setRemoteActive(false);
}

void ClientPoint::disconnectOutput() {
    // A change still queued at this moment finds writable null on delivery and is dropped, not
    // saved for the next sink.
    sink = nullptr;
    writable = nullptr;
}

void ClientPoint::release() {
    // The sinks, sources and streams handed out are this same object, so none of them may be used
    // after this call.
    delete this;
}

// ---- ISink

zu::kestro::IStream* ClientPoint::getWritable() {
    return static_cast<zu::kestro::IWritable<VarData>*>(this);
}

void ClientPoint::onTimeGroupChange(zu::kestro::ITimeGroup*) {}

// ---- IWritable<VarData>

void ClientPoint::write(const VarData& value) {
    if (remotePoint != nullptr) {
        remotePoint->Write(&value);
    }
}

void ClientPoint::writeBreak() {}

void ClientPoint::writeEscape(zu::kestro::StreamBaseType::EscapeCommand command, const VarData& payload) {
    // While the flag is set, setRemoteActive returns at once, so a request connection can be
    // dropped and made again without touching the remote point's active state.
    if (command == zu::kestro::StreamBaseType::k_EscapeRewiring) {
        rewiring = payload.getBoolValue();
    }
}

// ---- ISource

zu::kestro::IStream* ClientPoint::getReadable() {
    return static_cast<zu::kestro::IReadable<VarData>*>(this);
}

void ClientPoint::activate() {}

void ClientPoint::deactivate() {}

void ClientPoint::escape(zu::kestro::IRequestSource::EscapeCommand, const VarData&) {}

zu::kestro::ITimeGroup* ClientPoint::getTimeGroup() {
    return &timeGroup;
}

// ---- IReadable<VarData>

bool ClientPoint::read(VarData& value) {
    std::uint32_t mask = 0;
    std::uint64_t quality = 0;
    std::uint32_t status = 0;
    // A successful read may come without a value: a mask of 2 gives false here although the call
    // itself worked.
    return readRemote(mask, value, quality, status) && (mask & k_MaskValue) != 0;
}

bool ClientPoint::readEscape(zu::kestro::StreamBaseType::EscapeCommand command, VarData& payload) {
    using zu::kestro::StreamBaseType;
    // Tested before the runtime is asked, so an unsupported command costs no remote read and
    // leaves payload alone.
    if (command != StreamBaseType::k_EscapeQuality && command != StreamBaseType::k_EscapeQuality64 &&
        command != StreamBaseType::k_EscapeStatus) {
        return false;
    }
    std::uint32_t mask = 0;
    VarData scratch;
    std::uint64_t quality = 0;
    std::uint32_t status = 0;
    // The quality bit is required for all three commands: with a mask of 8, k_EscapeStatus answers
    // false as well.
    if (!readRemote(mask, scratch, quality, status) || (mask & k_MaskQuality) == 0) {
        return false;
    }
    switch (command) {
    case StreamBaseType::k_EscapeQuality64:
        payload = VarData();
        payload.setUInt64(quality);
        break;
    case StreamBaseType::k_EscapeQuality: {
        // Keeps the low half and marks bad quality in the top bit. A quality of 0x1000000C0 gives
        // 0xC0, or 0x800000C0 when judged bad; a double holds every 32-bit number exactly.
        std::uint32_t word = static_cast<std::uint32_t>(quality & 0xFFFFFFFFu);
        if (zu::vor::IsBadQuality(quality, status)) {
            word |= k_BadQualityBit;
        }
        payload = VarData(static_cast<double>(word));
        break;
    }
    default:
        payload = VarData(static_cast<double>(status));
        break;
    }
    return true;
}

bool ClientPoint::readRemote(std::uint32_t& mask, VarData& value, std::uint64_t& quality,
                             std::uint32_t& status) {
    if (remotePoint == nullptr) {
        return false;
    }
    // Read needs a place for the time, but neither caller uses it.
    zu::vor::AbsTime time = zu::vor::AbsTime::min;
    return remotePoint->Read(&mask, &value, &quality, &status, &time) >= 0;
}

void ClientPoint::setRemoteActive(bool active) {
    if (rewiring || remotePoint == nullptr) {
        return;
    }
    // The present flags are fetched and written back with one bit changed, so the others survive:
    // 7 becomes 15 on activation and 7 again afterwards. If they cannot be fetched nothing is
    // written, since a guess would overwrite them.
    ITEMSTATE state;
    state.fieldMask = 1;
    state.flags = 0;
    if (remotePoint->GetState(&state) < 0) {
        return;
    }
    if (active) {
        state.flags = static_cast<std::uint16_t>(state.flags | k_ActiveFlag);
    } else {
        state.flags = static_cast<std::uint16_t>(state.flags & ~k_ActiveFlag);
    }
    remotePoint->SetState(&state);
}

// ---- The data change's hop

void ClientPoint::postDataChange(std::uint32_t mask, const VarData& value, std::uint64_t quality,
                                 std::uint32_t status, const zu::vor::AbsTime& time) noexcept {
    // The function is noexcept, so an exception leaving it would end the program. The full queue
    // is caught ahead of the broader handlers to keep it out of the reports.
    try {
        zu::kestro::message::MessagePtr message(new OnDataChangePoster::DataChangeMessage(
            0, OnDataChangePoster::MessageData{this, mask, value, quality, status, time}));
        poster.surrenderAndPost(message);
    } catch (const zu::vor::exception::BoundExceeded&) {
        // A full engine queue: the change is dropped; later changes bring the variable up to date.
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, k_PostFailureLine);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, k_SourceFile, k_PostFailureLine);
    }
}

// The order matters to the sink: the batch opens first, then quality and status are written, and
// the value comes last, after the quality that describes it. Mask 7 gives begin with the change's
// time, quality, value, end; mask 2 gives the quality alone, outside a batch.
void ClientPoint::deliverDataChange(const OnDataChangePoster::MessageData& change) {
    if (writable == nullptr) {
        return;
    }
    using zu::kestro::StreamBaseType;
    bool inBatch = false;
    if ((change.mask & k_MaskTime) != 0) {
        timeGroup.begin(change.time);
        inBatch = true;
    }
    if ((change.mask & k_MaskQuality) != 0) {
        VarData quality;
        quality.setUInt64(change.quality);
        writable->writeEscape(StreamBaseType::k_EscapeQuality64, quality);
        // The break does not end the delivery: a value in the same change is still written after
        // it.
        if (!zu::vor::IsGoodQuality(change.quality)) {
            writable->writeBreak();
        }
    }
    if ((change.mask & k_MaskStatus) != 0) {
        writable->writeEscape(StreamBaseType::k_EscapeStatus, VarData(static_cast<double>(change.status)));
    }
    if ((change.mask & k_MaskValue) != 0) {
        // A value without a time of its own still needs a batch, so it is stamped with the present
        // time. Mask 1 therefore gives begin(now), write, end.
        if (!inBatch) {
            timeGroup.begin(zu::kestro::timer::now());
            inBatch = true;
        }
        writable->write(change.value);
    }
    if (inBatch) {
        timeGroup.end();
    }
}

} // namespace WendoRTClient
} // namespace plugin
} // namespace kestro
} // namespace zu
