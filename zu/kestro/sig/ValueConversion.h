// The value rules of the converters: how a value of the source-side type A becomes one of the
// sink-side type B. Every push half and every pull half of every converter family uses the one
// rule of its pair, so a value reads the same whichever way and whichever timing it travels.
//
// ValueConversion<A, B>::apply(from, to) writes to only in its last step, so a rule that throws
// leaves the target as it was; from is never changed. Only the ten pairs below exist: a pair
// of two different types other than VarData has no rule (the wiring puts two converters through
// VarData between such ends), and naming one does not compile.
//
// The bool and double rules allocate nothing; text rules allocate the string and the text value.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {
namespace sig {

template <typename A, typename B>
struct ValueConversion;

template <>
struct ValueConversion<bool, VarData> {
    static void apply(const bool& from, VarData& to) noexcept { to.setBool(from); }
};

// NaN and the infinities are stored as they are.
template <>
struct ValueConversion<double, VarData> {
    static void apply(const double& from, VarData& to) noexcept { to.setDouble(from); }
};

// The empty string gives the empty text, which holds no value object.
template <>
struct ValueConversion<zu::vor::NarrowString, VarData> {
    static void apply(const zu::vor::NarrowString& from, VarData& to) {
        const VarData text(from);
        to = text;
    }
};

template <>
struct ValueConversion<VarData, bool> {
    static void apply(const VarData& from, bool& to) { to = from.toBool(); }
};

template <>
struct ValueConversion<VarData, double> {
    static void apply(const VarData& from, double& to) { to = from.toDouble(); }
};

// The value's text by the value's own conversion rules, taken from a copy, so the caller's
// value keeps its type and a narrow text is read without any conversion.
template <>
struct ValueConversion<VarData, zu::vor::NarrowString> {
    static void apply(const VarData& from, zu::vor::NarrowString& to);
};

template <>
struct ValueConversion<bool, bool> {
    static void apply(const bool& from, bool& to) noexcept { to = from; }
};

template <>
struct ValueConversion<double, double> {
    static void apply(const double& from, double& to) noexcept { to = from; }
};

// An exact copy of the characters, zero bytes included.
template <>
struct ValueConversion<zu::vor::NarrowString, zu::vor::NarrowString> {
    static void apply(const zu::vor::NarrowString& from, zu::vor::NarrowString& to) {
        to.assign(from.c_str(), from.size());
    }
};

// The target shares the source's value object.
template <>
struct ValueConversion<VarData, VarData> {
    static void apply(const VarData& from, VarData& to) noexcept { to = from; }
};

} // namespace sig
} // namespace kestro
} // namespace zu
