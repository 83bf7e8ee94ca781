// The tag's last value with its time stamp. The bodies here hold nothing: every read answers
// false and writes nothing, every write does nothing. A cache overrides the operations of its
// own value kind, so it ignores writes of the other kinds and answers false to their reads.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/vor/AbsTime.h"

namespace zu {
namespace monads {
namespace tag {

class IValueCache {
public:
    IValueCache() = default;
    IValueCache(const IValueCache&) = delete;
    IValueCache& operator=(const IValueCache&) = delete;
    virtual ~IValueCache() = default;

    virtual bool getValue(double& value) const;
    virtual bool getValue(bool& value) const;
    virtual bool getValue(VarData& value) const;
    virtual bool getValue(double& value, zu::vor::AbsTime& time) const;
    virtual bool getValue(bool& value, zu::vor::AbsTime& time) const;
    virtual bool getValue(VarData& value, zu::vor::AbsTime& time) const;
    // The value, of whatever kind, as a VarData.
    virtual bool getVarData(VarData& value) const;
    // A set without time keeps the time stamp as it was.
    virtual void setValue(const double& value);
    virtual void setValue(const bool& value);
    virtual void setValue(const VarData& value);
    virtual void setValue(const double& value, const zu::vor::AbsTime& time);
    virtual void setValue(const bool& value, const zu::vor::AbsTime& time);
    virtual void setValue(const VarData& value, const zu::vor::AbsTime& time);
    // The value taken from a VarData, converted to the cache's kind; the time stays.
    virtual void setVarData(const VarData& value);
    // The source broke off: no value is answered until the next set.
    virtual void newBreak() = 0;
};

} // namespace tag
} // namespace monads
} // namespace zu
