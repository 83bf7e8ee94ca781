// The tag's view of its input data item, the end of its source connection (InputDataItem.h).
// The typed overloads here hold nothing: newValue does nothing and getValue answers false. An
// item overrides only those of its own value type, so a call with another type is ignored.
//
// Declaration order is the order of the virtual table slots; there is no destructor slot: the
// tag ends the item with its release().
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/sig/Streams.h"
#include "zu/vor/AbsTime.h"

#include "wendo/qystatic/VarData.h"

namespace zu {
namespace kestro {
class IDataItem;
class ITimeGroup;
} // namespace kestro

namespace monads {
namespace tag {

class IValueCache;

class IInputDataItem {
public:
    using EscapeCommand = zu::kestro::StreamBaseType::EscapeCommand;

    // To the source, through the source's sink stream when one is connected.
    virtual void newValue(const double& value, const zu::vor::AbsTime& time);
    virtual void newValue(const bool& value, const zu::vor::AbsTime& time);
    virtual void newValue(const VarData& value, const zu::vor::AbsTime& time);
    virtual void newBreak(const zu::vor::AbsTime& time) = 0;
    virtual void newEscape(EscapeCommand command, const VarData& payload, const zu::vor::AbsTime& time) = 0;
    // From the source's readable stream; false without one.
    virtual bool getValue(double& value, zu::vor::AbsTime& time);
    virtual bool getValue(bool& value, zu::vor::AbsTime& time);
    virtual bool getValue(VarData& value, zu::vor::AbsTime& time);
    virtual bool getEscape(EscapeCommand command, VarData& payload, zu::vor::AbsTime& time) = 0;
    // The time group of the connected source; null without source.
    virtual zu::kestro::ITimeGroup* getSourceTimeGroup() = 0;
    virtual zu::kestro::IDataItem* getDataItem() = 0;
    // Activates (true) or deactivates (false) the connected source.
    virtual void setActive(bool active) = 0;
    // Tells the tag, then deletes the item.
    virtual void release() = 0;
    virtual bool hasReadableStream() const = 0;
    virtual bool hasWritableStream() const = 0;
    // Writes the cached value to the source.
    virtual void writeValueFromCacheToSource(IValueCache* cache) = 0;

protected:
    ~IInputDataItem() = default;
};

} // namespace tag
} // namespace monads
} // namespace zu
