/*
 * Checks that constructing a Subsystem publishes one queue factory, seen alike through its own
 * static pointer, its getter and the mixin, and that leaving the inner block, which destroys it,
 * clears them again.
 */
#include "zu/kestro/message/Subsystem.h"

#include "zu/kestro/message/QueueFactory.h"
#include "zu/kestro/message/QueueFactoryMixin.h"

#include <gtest/gtest.h>

using namespace zu::kestro::message;

TEST(MessageSubsystem, OwnsTheOneFactory) {
    EXPECT_EQ(nullptr, Subsystem::getQueueFactory());
    {
        Subsystem subsystem;
        ASSERT_NE(nullptr, Subsystem::factory_);
        EXPECT_EQ(static_cast<IQueueFactory*>(Subsystem::factory_), Subsystem::getQueueFactory());
        EXPECT_EQ(Subsystem::factory_, QueueFactoryMixin::factory_);
    }
    EXPECT_EQ(nullptr, Subsystem::getQueueFactory());
    EXPECT_EQ(nullptr, QueueFactoryMixin::factory_);
}
