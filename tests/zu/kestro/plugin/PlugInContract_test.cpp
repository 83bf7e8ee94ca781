// The plug-in interfaces keep their slot order: plug-in modules built apart call through it.
#include "support/ExpectSlots.h"

#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/plugin/IConfigurationPlugIn.h"
#include "zu/kestro/plugin/IDataLoggerPlugIn.h"
#include "zu/kestro/plugin/INodeObserverFactory.h"
#include "zu/kestro/plugin/IPlugIn.h"
#include "zu/kestro/plugin/IRealTimeClientPlugIn.h"
#include "zu/kestro/plugin/IRealTimeServerPlugIn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

using namespace zu::kestro::plugin;
using testsupport::ExpectSlots;
using testsupport::VirtualSlot;

// Destructors have no member pointer: their two slots show as the gap they leave. Operations of
// a second base count in that base's own table.
TEST(PlugInContract, SlotOrder) {
    // IPlugIn has no virtual destructor, as the next test asserts, so its operations start at 0
    // and leave no gap.
    ExpectSlots("IPlugIn", {{"getName", VirtualSlot(&IPlugIn::getName), 0},
                            {"getType", VirtualSlot(&IPlugIn::getType), 1},
                            {"release", VirtualSlot(&IPlugIn::release), 2}});
    // These numbers belong to two tables. getTypes and getID follow the destructor's pair in the
    // interface's own table, while getName is reached through the second base and keeps the 0 it
    // has in IPlugIn.
    ExpectSlots("IPlugIn2", {{"getTypes", VirtualSlot(&IPlugIn2::getTypes), 2},
                             {"getID", VirtualSlot(&IPlugIn2::getID), 3},
                             {"getName", VirtualSlot(&IPlugIn2::getName), 0}});
    // release stays at IPlugIn's slot 2, and the operations of this interface go on from 3.
    ExpectSlots("IRealTimeServerPlugIn",
                {{"release", VirtualSlot(&IRealTimeServerPlugIn::release), 2},
                 {"registerProcess", VirtualSlot(&IRealTimeServerPlugIn::registerProcess), 3},
                 {"unregisterProcess", VirtualSlot(&IRealTimeServerPlugIn::unregisterProcess), 4}});
    ExpectSlots("IRealTimeClientPlugIn",
                {{"getDataItem", VirtualSlot(&IRealTimeClientPlugIn::getDataItem), 3}});
    // getID follows directly on the three operations of IPlugIn and shares their table, unlike the
    // getID of IPlugIn2.
    ExpectSlots("IConfigurationPlugIn",
                {{"getID", VirtualSlot(&IConfigurationPlugIn::getID), 3},
                 {"getConfigInfo", VirtualSlot(&IConfigurationPlugIn::getConfigInfo), 4},
                 {"loadInitialConfig", VirtualSlot(&IConfigurationPlugIn::loadInitialConfig), 5},
                 {"saveState", VirtualSlot(&IConfigurationPlugIn::saveState), 6},
                 {"commit", VirtualSlot(&IConfigurationPlugIn::commit), 7},
                 {"preformOperation", VirtualSlot(&IConfigurationPlugIn::preformOperation), 8}});
    // unusedOperation has to stay although its name says it is not used: it holds slot 7. Without
    // it the destructor would move to 7 and 8, and addProcess2 of IDataLoggerPlugIn2 from 10 to 9.
    ExpectSlots("IDataLoggerPlugIn",
                {{"release", VirtualSlot(&IDataLoggerPlugIn::release), 2},
                 {"addProcess", VirtualSlot(&IDataLoggerPlugIn::addProcess), 3},
                 {"modifyProcess", VirtualSlot(&IDataLoggerPlugIn::modifyProcess), 4},
                 {"removeProcess", VirtualSlot(&IDataLoggerPlugIn::removeProcess), 5},
                 {"getLoggerConnect", VirtualSlot(&IDataLoggerPlugIn::getLoggerConnect), 6},
                 {"unusedOperation", VirtualSlot(&IDataLoggerPlugIn::unusedOperation), 7}});
    // The destructor takes slots 8 and 9.
    ExpectSlots("IDataLoggerPlugIn2",
                {{"addProcess2", VirtualSlot(&IDataLoggerPlugIn2::addProcess2), 10},
                 {"modifyProcess2", VirtualSlot(&IDataLoggerPlugIn2::modifyProcess2), 11},
                 {"isEventLogging", VirtualSlot(&IDataLoggerPlugIn2::isEventLogging), 12},
                 {"isLogging", VirtualSlot(&IDataLoggerPlugIn2::isLogging), 13}});
    // The destructor's pair lies between the two operations, at 1 and 2, which puts
    // newNodeObserver2 at 3.
    ExpectSlots("INodeObserverFactory2",
                {{"newNodeObserver", VirtualSlot(&INodeObserverFactory2::newNodeObserver), 0},
                 {"newNodeObserver2", VirtualSlot(&INodeObserverFactory2::newNodeObserver2), 3}});
}

TEST(PlugInContract, KindsAreThirtyTwoBitsAndPlugInsEndThroughRelease) {
    // The width is pinned because kinds pass between modules built apart, and both sides must
    // agree on the size of the value.
    static_assert(std::is_same<std::underlying_type<PlugInType>::type, std::uint32_t>::value, "");
    static_assert(!std::has_virtual_destructor<IPlugIn>::value && !std::is_destructible<IPlugIn>::value,
                  "a plug-in is given up with release(), never deleted");
    // Unlike its base IPlugIn, this interface has a virtual destructor, which accounts for the
    // pair at 8 and 9.
    static_assert(std::has_virtual_destructor<IDataLoggerPlugIn>::value, "");
    // The numbers themselves are part of the contract: a kind inserted in the middle would give
    // later kinds a new meaning in modules already built.
    EXPECT_EQ(0u, static_cast<std::uint32_t>(k_DataLoggerPlugIn));
    EXPECT_EQ(1u, static_cast<std::uint32_t>(k_RealTimeClientPlugIn));
    EXPECT_EQ(2u, static_cast<std::uint32_t>(k_RealTimeServerPlugIn));
    EXPECT_EQ(3u, static_cast<std::uint32_t>(k_ConfigurationPlugIn));
}

} // namespace
