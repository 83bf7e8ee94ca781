// A table of cases for the scalers built from a raw and an engineering range (linear, square
// root): the limits, the direction, the value, and the exact answer with its coercion result.
#pragma once

#include "zu/monads/tag/Coercer.h"

#include "support/SameNumber.h"

#include <gtest/gtest.h>

#include <vector>

namespace rangescaler {

struct Limits {
    bool coerce;
    double rawMin, rawMax, engMin, engMax;
};

struct Case {
    const char* name;
    Limits limits;
    bool reverse;
    double value;
    double expected;
    zu::monads::tag::Coercer::Result result;
};

// What the scaler leaves in place of a result it does not set.
constexpr auto k_Untouched = static_cast<zu::monads::tag::Coercer::Result>(7);

template <typename Scaler>
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.reverse ? ": reverse " : ": scale ") << c.value);
        const Limits& l = c.limits;
        Scaler scaler(l.coerce, l.rawMin, l.rawMax, l.engMin, l.engMax);
        zu::monads::tag::Coercer::Result result = k_Untouched;
        const double got =
            c.reverse ? scaler.reverseScaleValue(c.value, &result) : scaler.scaleValue(c.value, &result);
        EXPECT_TRUE(testsupport::SameNumber(c.expected, got));
        EXPECT_EQ(c.result, result);
    }
}

} // namespace rangescaler
