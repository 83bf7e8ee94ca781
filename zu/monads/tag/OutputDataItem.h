// The output data item of a tag with value type T (double, bool or VarData): the face the tag
// shows its clients. Seen from the wiring it is a source for the tag's reader (values, breaks and
// escapes go out through the reader's writable stream) and a sink for a writer (whose readable
// stream the tag's source may pull a client's value from).
//
// Connects and disconnects capture and drop the peer streams and tell the tag of readers and
// writers (it posts itself a message for each), except while the tag connects up front or while
// the wiring re-splices one of the item's links (escape 4 with true, until escape 4 with false).
// One stream per side: a second connect replaces the first. The item owns none of its pointers.
//
// The tag makes the item in getDataItem; the host that asked for it ends it with release(),
// which tells the tag first.
//
// Threads: the message thread only, like the tag.
#pragma once

#include "zu/kestro/sig/SinkBase.h"
#include "zu/kestro/sig/SourceBase.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/monads/tag/IOutputDataItem.h"
#include "zu/monads/tag/ItemStreams.h"

#include <cstdint>

namespace zu {
namespace monads {
namespace tag {

class TagMonad;

template <typename T>
class OutputDataItem : public zu::kestro::IDataItem,
                       public zu::kestro::SourceBase,
                       public zu::kestro::ITimeReadable<T>,
                       public zu::kestro::SinkBase,
                       public zu::kestro::ITimeWritable<T>,
                       public IOutputDataItem {
public:
    using AbsTime = zu::vor::AbsTime;
    using Command = zu::kestro::StreamBaseType::EscapeCommand;

    explicit OutputDataItem(TagMonad& tag) noexcept : m_tag(&tag) {}
    OutputDataItem(const OutputDataItem&) = delete;
    OutputDataItem& operator=(const OutputDataItem&) = delete;

    // ---- IDataItem
    zu::kestro::ISink* connectInput(zu::kestro::ISource* source) override;
    // Stores nothing; tells the tag of a writer in request form.
    zu::kestro::ISink* connectRequestInput(zu::kestro::IRequestSource* requestSource) override;
    zu::kestro::ISink* getSink() override;
    zu::kestro::ISource* connectOutput(zu::kestro::ISink* sink) override;
    zu::kestro::ISource* getSource() override;
    zu::kestro::IRequestSource* connectRequestOutput(zu::kestro::ISink* sink) override;
    zu::kestro::IRequestSource* getRequestSource() override;
    void disconnectInput() override;
    void disconnectOutput() override;
    void release() override;

protected:
    ~OutputDataItem() override;

public:
    // ---- ISource and its readable stream (a writer's client may read the tag).
    zu::kestro::IStream* getReadable() override;
    // The source's time group, through the tag; null when asked again while asking.
    zu::kestro::ITimeGroup* getTimeGroup() override;
    // A client's read: a source tag pulls and takes the source's value first (unless unchanged);
    // the answer is the cached value with its time.
    bool read(T& value, AbsTime& time) override;
    // Commands 0 to 3 are answered by the tag, any other by the source.
    bool readEscape(Command command, VarData& payload, AbsTime& time) override;

    // ---- ISink and its writable stream (a client writes into the tag).
    zu::kestro::IStream* getWritable() override;
    void onTimeGroupChange(zu::kestro::ITimeGroup* group) override;
    // A client's write: past the client deadband, to a writable source (scaled back), else
    // cached for a source that cannot be written yet, else a memory tag's new value.
    void write(const T& value, const AbsTime& time) override;
    // To the source, through the tag.
    void writeBreak(const AbsTime& time) override;
    // Command 4 sets the rewiring flag; any other goes to the source, through the tag.
    void writeEscape(Command command, const VarData& payload, const AbsTime& time) override;

    // ---- IOutputDataItem: to the reader and from the writer.
    using IOutputDataItem::getValue;
    using IOutputDataItem::newValue;
    void newValue(const T& value, const AbsTime& time) override;
    void newBreak(const AbsTime& time) override;
    void newEscape(Command command, const VarData& payload, const AbsTime& time) override;
    bool getValue(T& value, AbsTime& time) override;
    bool getEscape(Command command, VarData& payload, AbsTime& time) override;
    zu::kestro::IDataItem* getDataItem() override;
    bool hasReadableStream() const override;
    bool hasWritableStream() const override;

private:
    bool notifies() const;

    TagMonad* m_tag;
    ItemStreams<T> m_streams; // writable: the reader's stream; readable: the writer's
    bool m_inTimeGroupQuery = false;
    bool m_rewiring = false;
};

// The item of the data type: double for 0, bool for 1, VarData for every other code.
IOutputDataItem* NewOutputDataItem(TagMonad& tag, std::uint32_t dataType);

} // namespace tag
} // namespace monads
} // namespace zu
