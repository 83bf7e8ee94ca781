// The input data item of a source tag with value type T (double, bool or VarData): the end of
// the tag's source connection. Seen from the wiring it is a sink for the source (values, breaks
// and escapes come in through the item's writable stream) and a source for the same source's
// write-back side (which pulls or is pushed what clients write).
//
// Connecting the source activates it (or, off scan, deactivates it) and republishes the quality;
// disconnecting a side republishes when the other side is gone too. Nothing of that happens while
// the wiring re-splices one of the item's links (escape 4). A request-only input is refused. One
// stream per side; the item owns none of its pointers.
//
// The tag makes the item at construction and ends it with release(), which tells the tag first.
//
// Threads: the message thread only, like the tag.
#pragma once

#include "zu/kestro/sig/SinkBase.h"
#include "zu/kestro/sig/SourceBase.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/monads/tag/IInputDataItem.h"
#include "zu/monads/tag/ItemStreams.h"

#include <cstdint>

namespace zu {
namespace monads {
namespace tag {

class TagMonad;

template <typename T>
class InputDataItem : public zu::kestro::IDataItem,
                      public zu::kestro::SinkBase,
                      public zu::kestro::ITimeWritable<T>,
                      public zu::kestro::SourceBase,
                      public zu::kestro::ITimeReadable<T>,
                      public IInputDataItem {
public:
    using AbsTime = zu::vor::AbsTime;
    using Command = zu::kestro::StreamBaseType::EscapeCommand;

    explicit InputDataItem(TagMonad& tag) noexcept : m_tag(&tag) {}
    InputDataItem(const InputDataItem&) = delete;
    InputDataItem& operator=(const InputDataItem&) = delete;

    // ---- IDataItem
    zu::kestro::ISink* connectInput(zu::kestro::ISource* source) override;
    // Refused: null, nothing stored.
    zu::kestro::ISink* connectRequestInput(zu::kestro::IRequestSource* requestSource) override;
    zu::kestro::ISink* getSink() override;
    zu::kestro::ISource* connectOutput(zu::kestro::ISink* sink) override;
    zu::kestro::ISource* getSource() override;
    zu::kestro::IRequestSource* connectRequestOutput(zu::kestro::ISink* sink) override;
    zu::kestro::IRequestSource* getRequestSource() override;
    void disconnectInput() override;
    void disconnectOutput() override;
    // Serves IInputDataItem too.
    void release() override;

protected:
    ~InputDataItem() override;

public:
    // ---- ISink and its writable stream (the source writes into the tag).
    zu::kestro::IStream* getWritable() override;
    void onTimeGroupChange(zu::kestro::ITimeGroup* group) override;
    // A source value: taken on scan (ValueRoad.h), dropped off scan.
    void write(const T& value, const AbsTime& time) override;
    // The tag's value breaks off.
    void writeBreak(const AbsTime& time) override;
    // Command 4 sets the rewiring flag; any other goes to the tag's quality or its reader.
    void writeEscape(Command command, const VarData& payload, const AbsTime& time) override;

    // ---- ISource and its readable stream (the source pulls what clients write).
    zu::kestro::IStream* getReadable() override;
    // What the writer connected to the output item holds, scaled back, with the writer's time.
    bool read(T& value, AbsTime& time) override;
    // Asked of the client, through the tag.
    bool readEscape(Command command, VarData& payload, AbsTime& time) override;

    // ---- IInputDataItem: to the source's sink and from the source.
    using IInputDataItem::getValue;
    using IInputDataItem::newValue;
    void newValue(const T& value, const AbsTime& time) override;
    void newBreak(const AbsTime& time) override;
    void newEscape(Command command, const VarData& payload, const AbsTime& time) override;
    bool getValue(T& value, AbsTime& time) override;
    bool getEscape(Command command, VarData& payload, AbsTime& time) override;
    zu::kestro::ITimeGroup* getSourceTimeGroup() override;
    zu::kestro::IDataItem* getDataItem() override;
    // Activating also takes the source's current value (on scan), quality and status.
    void setActive(bool active) override;
    bool hasReadableStream() const override;
    bool hasWritableStream() const override;
    void writeValueFromCacheToSource(IValueCache* cache) override;

private:
    TagMonad* m_tag;
    ItemStreams<T> m_streams; // writable: the source's sink stream; readable: the source's
    zu::kestro::ISource* m_source = nullptr;
    bool m_rewiring = false;
};

// The item of the data type: double for 0, bool for 1, VarData for every other code.
IInputDataItem* NewInputDataItem(TagMonad& tag, std::uint32_t dataType);

} // namespace tag
} // namespace monads
} // namespace zu
