// Doubles compared exactly, every NaN counting as the same NaN; a failure shows both numbers with
// all their digits.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace testsupport {

inline ::testing::AssertionResult SameNumber(double expected, double actual) {
    if (std::isnan(expected) ? std::isnan(actual) : expected == actual) {
        return ::testing::AssertionSuccess();
    }
    char text[96];
    std::snprintf(text, sizeof text, "expected %.17g, got %.17g", expected, actual);
    return ::testing::AssertionFailure() << text;
}

} // namespace testsupport
