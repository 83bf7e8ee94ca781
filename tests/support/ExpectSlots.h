// Expectations on the slot order of an interface, over VirtualSlot.
#pragma once

#include "support/VirtualSlot.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>

namespace testsupport {

struct Slot {
    const char* operation;
    std::ptrdiff_t actual; // VirtualSlot(&Interface::operation)
    std::ptrdiff_t expected;
};

inline void ExpectSlots(const char* iface, std::initializer_list<Slot> slots) {
    for (const Slot& s : slots) {
        EXPECT_EQ(s.expected, s.actual) << iface << "::" << s.operation;
    }
}

} // namespace testsupport
