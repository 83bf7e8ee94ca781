// The tag's view of its output data item, the face it shows its readers and writers
// (OutputDataItem.h). The typed overloads here hold nothing: newValue does nothing and getValue
// answers false. An item overrides only those of its own value type.
//
// Declaration order is the order of the virtual table slots; there is no destructor slot: the
// host that asked the tag for its data item ends the item with its release().
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/sig/Streams.h"
#include "zu/vor/AbsTime.h"

#include "wendo/qystatic/VarData.h"

namespace zu {
namespace kestro {
class IDataItem;
} // namespace kestro

namespace monads {
namespace tag {

class IOutputDataItem {
public:
    using EscapeCommand = zu::kestro::StreamBaseType::EscapeCommand;

    // To the reader, through its writable stream when one is connected.
    virtual void newValue(const double& value, const zu::vor::AbsTime& time);
    virtual void newValue(const bool& value, const zu::vor::AbsTime& time);
    virtual void newValue(const VarData& value, const zu::vor::AbsTime& time);
    virtual void newBreak(const zu::vor::AbsTime& time) = 0;
    virtual void newEscape(EscapeCommand command, const VarData& payload, const zu::vor::AbsTime& time) = 0;
    // From the writer's readable stream; false without one.
    virtual bool getValue(double& value, zu::vor::AbsTime& time);
    virtual bool getValue(bool& value, zu::vor::AbsTime& time);
    virtual bool getValue(VarData& value, zu::vor::AbsTime& time);
    virtual bool getEscape(EscapeCommand command, VarData& payload, zu::vor::AbsTime& time) = 0;
    virtual zu::kestro::IDataItem* getDataItem() = 0;
    virtual bool hasReadableStream() const = 0;
    virtual bool hasWritableStream() const = 0;

protected:
    ~IOutputDataItem() = default;
};

} // namespace tag
} // namespace monads
} // namespace zu
