// The value cache of a tag of value kind T (double, bool or VarData): the last value, its time
// stamp (AbsTime::min until a time is given, which stands for no time) and whether it holds a
// value. The double and bool caches allocate nothing.
//
// Engine thread only, like the tag that owns the cache.
#pragma once

#include "zu/monads/tag/IValueCache.h"

namespace zu {
namespace monads {
namespace tag {

// A value of the cache's kind from any VarData, and back.
inline void FromVarData(const VarData& from, double& to) {
    to = from.toDouble();
}
inline void FromVarData(const VarData& from, bool& to) {
    to = from.toBool();
}
inline void FromVarData(const VarData& from, VarData& to) {
    to = from;
}
inline VarData ToVarData(const double& value) {
    return VarData(value);
}
inline VarData ToVarData(const bool& value) {
    return VarData(value);
}
inline VarData ToVarData(const VarData& value) {
    return value;
}

template <typename T>
class ValueCache : public IValueCache {
public:
    ValueCache() : m_value(), m_time(zu::vor::AbsTime::min), m_hasValue(false) {}

    using IValueCache::getValue;
    using IValueCache::setValue;

    bool getValue(T& value) const override {
        if (m_hasValue) {
            value = m_value;
        }
        return m_hasValue;
    }
    bool getValue(T& value, zu::vor::AbsTime& time) const override {
        if (m_hasValue) {
            value = m_value;
            time = m_time;
        }
        return m_hasValue;
    }
    bool getVarData(VarData& value) const override {
        if (m_hasValue) {
            value = ToVarData(m_value);
        }
        return m_hasValue;
    }
    void setValue(const T& value) override {
        m_value = value;
        m_hasValue = true;
    }
    void setValue(const T& value, const zu::vor::AbsTime& time) override {
        m_value = value;
        m_time = time;
        m_hasValue = true;
    }
    // A value of another kind is converted (toDouble, toBool), never read from its bytes.
    void setVarData(const VarData& value) override {
        FromVarData(value, m_value);
        m_hasValue = true;
    }
    // The value and time stay, but are not answered until the next set.
    void newBreak() override { m_hasValue = false; }

private:
    T m_value;
    zu::vor::AbsTime m_time;
    bool m_hasValue;
};

extern template class ValueCache<double>;
extern template class ValueCache<bool>;
extern template class ValueCache<VarData>;

} // namespace tag
} // namespace monads
} // namespace zu
