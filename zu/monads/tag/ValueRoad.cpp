/*
 * Takes a value from its arrival to the tag's cache, with the same two function templates for
 * double, bool and VarData. takeValue scales or converts the value and hands it to passAndTake,
 * which tests it against the cached one and then informs the quality manager, the output item and
 * the cache. What differs between the kinds sits in the ValueRoad specializations. No state is
 * kept here: scaler, deadband, cache and quality are fetched from the tag on each call.
 */
#include "zu/monads/tag/ValueRoad.h"

#include "zu/monads/tag/IDeadband.h"
#include "zu/monads/tag/IOutputDataItem.h"
#include "zu/monads/tag/IValueCache.h"
#include "zu/monads/tag/ItemBrowser.h"
#include "zu/monads/tag/ScalerBase.h"
#include "zu/monads/tag/TagMonad.h"

#include <type_traits>

namespace zu {
namespace monads {
namespace tag {

VarData convertToPrototype(const VarData& prototype, const VarData& v) {
    VarData copy(v);
    const std::uint32_t code = prototype.getTypeCode();
    if (code == VarData::k_Null) {
        return copy;
    }
    if (copy.getTypeCode() != code) {
        copy.changeType(code);
    }
    // The sub-kind is compared on the copy: it is v's own whenever v is a double, and a value of
    // another kind has just become a double of sub-kind 0.
    if (code == VarData::k_Double && copy.getSubKind() != prototype.getSubKind()) {
        copy = VarData(prototype.getSubKind(), copy.getDoubleValue());
    }
    return copy;
}

template <typename T>
T ValueRoad<T>::convert(TagMonad&, const T& v) {
    return v;
}

// The prototype comes from the tag's item browser; a tag without one keeps the value in the type
// it arrived in.
template <>
VarData ValueRoad<VarData>::convert(TagMonad& tag, const VarData& v) {
    ItemBrowser* browser = tag.getItemBrowser();
    return browser != nullptr ? convertToPrototype(browser->getPrototype(), v) : v;
}

// The result is set before the scaler is looked up, so the caller has a defined coercion even when
// no scaler runs.
template <typename T>
T ValueRoad<T>::scale(TagMonad& tag, const T& v, Coercer::Result& result) {
    result = Coercer::k_InRange;
    ScalerBase* scaler = tag.getScaler();
    // The scaler takes v as it came; only an unscaled value is converted here.
    return scaler != nullptr ? scaler->scaleValue(v, &result) : convert(tag, v);
}

// Without a scaler the result is not written, so a caller that reads it afterwards must set it
// beforehand.
template <typename T>
T ValueRoad<T>::reverseScale(TagMonad& tag, const T& v, Coercer::Result* result) {
    ScalerBase* scaler = tag.getScaler();
    return scaler != nullptr ? scaler->reverseScaleValue(v, result) : v;
}

template <>
bool ValueRoad<double>::passes(const IDeadband& deadband, const double& s, const double& cached) {
    return deadband.newValue(s, cached);
}

// passAndTake leaves the deadband test out for bools at compile time, so this answer matters only
// to direct callers.
template <>
bool ValueRoad<bool>::passes(const IDeadband&, const bool&, const bool&) {
    return true;
}

// A value whose type differs from the cached one passes, since there is no distance to measure
// between them.
template <>
bool ValueRoad<VarData>::passes(const IDeadband& deadband, const VarData& s, const VarData& cached) {
    if (s.getTypeCode() != VarData::k_Double || cached.getTypeCode() != VarData::k_Double) {
        return true;
    }
    return deadband.newValue(s.getDoubleValue(), cached.getDoubleValue());
}

template <typename T>
bool ValueRoad<T>::unchanged(const T& s, const T& cached) {
    return s == cached;
}

template <>
bool ValueRoad<VarData>::unchanged(const VarData& s, const VarData& cached) {
    return s.compare(cached) == 0;
}

// The deadband test comes before any change, which is what lets a dropped value leave quality,
// output and cache alone.
template <typename T>
bool passAndTake(TagMonad& tag, const T& s, const zu::vor::AbsTime& t, Coercer::Result result) {
    IValueCache& cache = *tag.getValueCache();
    if constexpr (!std::is_same<T, bool>::value) {
        if (const IDeadband* deadband = tag.getHardwareDeadband()) {
            T cached = ValueRoad<T>::empty();
            // An empty cache, as at the start or after newBreak, gives nothing to compare with, so
            // the next value passes whatever the deadband.
            if (cache.getValue(cached) && !ValueRoad<T>::passes(*deadband, s, cached)) {
                return false;
            }
        }
    }
    // The quality is prepared before the output item gets the value but published after it, and
    // the cache is written last. Code called from newValue or publish therefore still finds the
    // previous value in the cache.
    WendoQualityManager& quality = tag.getQualityManager();
    quality.setHasValue();
    quality.setCoercerResult(result);
    if (IOutputDataItem* output = tag.getOutputItem()) {
        output->newValue(s, t);
    }
    quality.publish();
    cache.setValue(s, t);
    return true;
}

// The override replaces only the coercion result; the value passed on is still the scaled one.
template <typename T>
void takeValue(TagMonad& tag, const T& v, const zu::vor::AbsTime& t, const Coercer::Result* override) {
    Coercer::Result result = Coercer::k_InRange;
    const T s = ValueRoad<T>::scale(tag, v, result);
    passAndTake(tag, s, t, override != nullptr ? *override : result);
}

// The template bodies live in this source file, so a further value kind needs its own
// instantiations here and below.
template struct ValueRoad<double>;
template struct ValueRoad<bool>;
template struct ValueRoad<VarData>;

template bool passAndTake(TagMonad&, const double&, const zu::vor::AbsTime&, Coercer::Result);
template bool passAndTake(TagMonad&, const bool&, const zu::vor::AbsTime&, Coercer::Result);
template bool passAndTake(TagMonad&, const VarData&, const zu::vor::AbsTime&, Coercer::Result);

template void takeValue(TagMonad&, const double&, const zu::vor::AbsTime&, const Coercer::Result*);
template void takeValue(TagMonad&, const bool&, const zu::vor::AbsTime&, const Coercer::Result*);
template void takeValue(TagMonad&, const VarData&, const zu::vor::AbsTime&, const Coercer::Result*);

} // namespace tag
} // namespace monads
} // namespace zu
