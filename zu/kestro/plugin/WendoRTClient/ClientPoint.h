// A data item bound to a variable of another computer through a subscription of the protocol
// runtime's real-time client. Data changes arrive on a runtime thread (postDataChange), hop to the
// message thread and are written into the sink connected to the output (deliverDataChange), each
// value inside a batch of the point's time group. Writes go to the remote variable; reads and the
// quality escapes answer the runtime's copy of it. Only request connections feed its input.
//
// The client handle of the subscription is the point's address. A point whose subscription failed
// is inert: it ignores writes, reads nothing and does nothing on activation.
//
// Threads: made, connected, used and released on the message thread; only postDataChange runs on
// the runtime's threads. Releasing the remote point waits for a callback in flight, so no callback
// reaches a destroyed point.
#pragma once

#include "zu/kestro/TimeGroup.h"
#include "zu/kestro/plugin/WendoRTClient/OnDataChangePoster.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/Streams.h"

#include <cstdint>

class IWendoRealTime;
class IWendoRealTimePoint3;

namespace zu {
namespace vor {
class WendoURL;
} // namespace vor

namespace kestro {
namespace plugin {
namespace WendoRTClient {

class ClientPoint : public zu::kestro::IDataItem,
                    public zu::kestro::ISink,
                    public zu::kestro::IWritable<VarData>,
                    public zu::kestro::ISource,
                    public zu::kestro::IReadable<VarData> {
public:
    // Subscribes to url through realTime; a failed subscription leaves the point inert.
    ClientPoint(IWendoRealTime& realTime, const zu::vor::WendoURL& url);
    ClientPoint(const ClientPoint&) = delete;
    ClientPoint& operator=(const ClientPoint&) = delete;

    // ---- IDataItem
    zu::kestro::ISink* connectInput(zu::kestro::ISource* source) override;
    zu::kestro::ISink* connectRequestInput(zu::kestro::IRequestSource* requestSource) override;
    zu::kestro::ISink* getSink() override;
    zu::kestro::ISource* connectOutput(zu::kestro::ISink* sink) override;
    zu::kestro::ISource* getSource() override;
    zu::kestro::IRequestSource* connectRequestOutput(zu::kestro::ISink* sink) override;
    zu::kestro::IRequestSource* getRequestSource() override;
    void disconnectInput() override;
    void disconnectOutput() override;
    void release() override;
    virtual ~ClientPoint();

    // ---- ISink
    zu::kestro::IStream* getWritable() override;
    void onTimeGroupChange(zu::kestro::ITimeGroup* group) override;

    // ---- IWritable<VarData>
    void write(const VarData& value) override;
    void writeBreak() override;
    void writeEscape(zu::kestro::StreamBaseType::EscapeCommand command, const VarData& payload) override;

    // ---- ISource
    zu::kestro::IStream* getReadable() override;
    void activate() override;
    void deactivate() override;
    void escape(zu::kestro::IRequestSource::EscapeCommand command, const VarData& payload) override;
    zu::kestro::ITimeGroup* getTimeGroup() override;

    // ---- IReadable<VarData>
    bool read(VarData& value) override;
    bool readEscape(zu::kestro::StreamBaseType::EscapeCommand command, VarData& payload) override;

    // On a runtime thread: queues the change for the message thread. A full queue drops it
    // silently; any other failure is reported and drops it. Throws nothing.
    void postDataChange(std::uint32_t mask, const VarData& value, std::uint64_t quality, std::uint32_t status,
                        const zu::vor::AbsTime& time) noexcept;
    // On the message thread: writes the change into the connected sink, if any.
    void deliverDataChange(const OnDataChangePoster::MessageData& change);

    // Null when the subscription failed.
    IWendoRealTimePoint3* getRemotePoint() const noexcept { return remotePoint; }

private:
    // Sets (active) or clears the remote point's active flag, unless re-wiring.
    void setRemoteActive(bool active);
    // The runtime's copy; false when the read failed.
    bool readRemote(std::uint32_t& mask, VarData& value, std::uint64_t& quality, std::uint32_t& status);

    zu::kestro::TimeGroup timeGroup;
    IWendoRealTimePoint3* remotePoint = nullptr; // one reference
    zu::kestro::ISink* sink = nullptr;
    zu::kestro::IWritable<VarData>* writable = nullptr;
    OnDataChangePoster poster;
    bool rewiring = false;
};

} // namespace WendoRTClient
} // namespace plugin
} // namespace kestro
} // namespace zu
