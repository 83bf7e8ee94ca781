// The steps every value a tag takes goes through, shared by its two data items: the conversion
// to the tag's prototype, the forward scaling with its coercion result, the hardware deadband
// against the cached value, and the taking itself (quality, reader, publish, cache).
//
// The scaler gets the value as it came, never the converted copy: a VarData tag with a scaler
// takes the scaler's result as it stands (a bit-array tag's scaler converts the value itself).
// A dropped value changes nothing. Exceptions from a type change, the scaler or a stream pass
// through; the steps already taken stay taken.
//
// The double and bool roads build no VarData and allocate nothing.
//
// Threads: the message thread only, like the tag.
#pragma once

#include "zu/monads/tag/Coercer.h"
#include "zu/vor/AbsTime.h"

#include "wendo/qystatic/VarData.h"

namespace zu {
namespace monads {
namespace tag {

class IDeadband;
class TagMonad;

// v as the prototype's type: unchanged without prototype (type code 1); otherwise changed to the
// prototype's type code, and a double given the prototype's numeric sub-kind, its number kept.
VarData convertToPrototype(const VarData& prototype, const VarData& v);

// What the value road does with one value type.
template <typename T>
struct ValueRoad {
    // The value a road starts from before a stream fills it (VarData: type code 1).
    static T empty() { return T(); }
    // v as the tag keeps it: a VarData converted to the tag's prototype, the others unchanged.
    static T convert(TagMonad& tag, const T& v);
    // v scaled forward when the tag has a scaler (the result's coercion in result), else the
    // converted v.
    static T scale(TagMonad& tag, const T& v, Coercer::Result& result);
    // v scaled back toward the source when the tag has a scaler, else v as it is.
    static T reverseScale(TagMonad& tag, const T& v, Coercer::Result* result);
    // Whether the deadband lets s pass the cached value (a VarData only compares two doubles, a
    // bool is never compared).
    static bool passes(const IDeadband& deadband, const T& s, const T& cached);
    // Whether s is the cached value (double by ==, so a NaN never is; VarData by compare).
    static bool unchanged(const T& s, const T& cached);
};

template <>
VarData ValueRoad<VarData>::convert(TagMonad& tag, const VarData& v);
template <>
bool ValueRoad<double>::passes(const IDeadband& deadband, const double& s, const double& cached);
template <>
bool ValueRoad<bool>::passes(const IDeadband& deadband, const bool& s, const bool& cached);
template <>
bool ValueRoad<VarData>::passes(const IDeadband& deadband, const VarData& s, const VarData& cached);
template <>
bool ValueRoad<VarData>::unchanged(const VarData& s, const VarData& cached);

// The hardware deadband test against the cached value, then, when s passes: the quality knows
// a value with the coercion result, the output item's reader gets s, the quality is published
// and the cache stores s with t. Answers whether s was taken.
template <typename T>
bool passAndTake(TagMonad& tag, const T& s, const zu::vor::AbsTime& t, Coercer::Result result);

// A new value for the tag: converted, scaled (the scaler given v itself), then passAndTake with
// the override as coercion result when one is given, else the scaling's.
template <typename T>
void takeValue(TagMonad& tag, const T& v, const zu::vor::AbsTime& t,
               const Coercer::Result* override = nullptr);

} // namespace tag
} // namespace monads
} // namespace zu
