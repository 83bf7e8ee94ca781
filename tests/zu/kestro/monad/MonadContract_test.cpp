// The monad contract's interfaces keep their slot order: libraries built apart call through it.
#include "support/ExpectSlots.h"
#include "support/monads/FakeMonadHost.h"

#include "zu/kestro/ICurrentTime.h"
#include "zu/kestro/IItemBrowser.h"
#include "zu/kestro/IOfflineItemBrowser.h"
#include "zu/kestro/mdf/MonadClassDef.h"
#include "zu/kestro/monad/IAttributeBrowser.h"
#include "zu/kestro/monad/IMonad.h"
#include "zu/kestro/monad/IMonadClass.h"
#include "zu/kestro/monad/IMonadLibrary.h"
#include "zu/kestro/monad/IMonadRx.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/WendoURL.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

namespace {

using namespace zu::kestro;
using namespace zu::kestro::monad;
using testsupport::ExpectSlots;
using testsupport::VirtualSlot;

// Destructors have no member pointer: their two slots show as the gap they leave.
TEST(MonadContract, SlotOrder) {
    // Each triple holds a label, the slot worked out from the member pointer and the slot
    // expected. With now at 0 there is no virtual destructor ahead of it; one declared first would
    // push it to 2.
    ExpectSlots("ICurrentTime", {{"now", VirtualSlot(&ICurrentTime::now), 0}});
    // The first operation is at 2 because the destructor comes first here and takes 0 and 1.
    ExpectSlots("IItemBrowser", {{"browseFolder", VirtualSlot(&IItemBrowser::browseFolder), 2},
                                 {"getItem", VirtualSlot(&IItemBrowser::getItem), 3}});
    // browseFolder and getItem have the same numbers as in IItemBrowser, with release behind them.
    // A new operation placed ahead of release would move it from 4 to 5, and a caller built
    // earlier would then end the object through the wrong slot.
    ExpectSlots("IOfflineItemBrowser", {{"browseFolder", VirtualSlot(&IOfflineItemBrowser::browseFolder), 2},
                                        {"getItem", VirtualSlot(&IOfflineItemBrowser::getItem), 3},
                                        {"release", VirtualSlot(&IOfflineItemBrowser::release), 4}});
    // There is no gap before release, so a destructor slot of this interface can only come after
    // slot 2.
    ExpectSlots("IMonadLibrary", {{"getClass", VirtualSlot(&IMonadLibrary::getClass), 0},
                                  {"getClassNames", VirtualSlot(&IMonadLibrary::getClassNames), 1},
                                  {"release", VirtualSlot(&IMonadLibrary::release), 2}});
    // The operation sits at 0, the same slot that IMonadClass gives its own getAttributeInfo
    // below.
    ExpectSlots("IAttributeBrowser",
                {{"getAttributeInfo", VirtualSlot(&IAttributeBrowser::getAttributeInfo), 0}});
    // Operations fill 0 to 10 without a gap, while the next test finds a virtual destructor. Its
    // pair of slots must therefore come after release, and an operation added there would move the
    // pair.
    ExpectSlots("IMonadClass",
                {{"getAttributeInfo", VirtualSlot(&IMonadClass::getAttributeInfo), 0},
                 {"validateAttributes", VirtualSlot(&IMonadClass::validateAttributes), 1},
                 {"getClassAttributeBrowser", VirtualSlot(&IMonadClass::getClassAttributeBrowser), 2},
                 {"validateClassAttributes", VirtualSlot(&IMonadClass::validateClassAttributes), 3},
                 {"newClassMonad", VirtualSlot(&IMonadClass::newClassMonad), 4},
                 {"invokeCustomDialog", VirtualSlot(&IMonadClass::invokeCustomDialog), 5},
                 {"newMonad", VirtualSlot(&IMonadClass::newMonad), 6},
                 {"getClassInfo", VirtualSlot(&IMonadClass::getClassInfo), 7},
                 {"getOfflineBrowser", VirtualSlot(&IMonadClass::getOfflineBrowser), 8},
                 {"getInterface", VirtualSlot(&IMonadClass::getInterface), 9},
                 {"release", VirtualSlot(&IMonadClass::release), 10}});
    // The destructor leads again, so counting starts at 2. getInterface and release are at 8 and 9
    // here but at 9 and 10 in IMonadClass: equal names do not mean equal slots, and a number must
    // not be copied from one interface to another.
    ExpectSlots("IMonad", {{"browseFolder", VirtualSlot(&IMonad::browseFolder), 2},
                           {"getItem", VirtualSlot(&IMonad::getItem), 3},
                           {"getDataItem", VirtualSlot(&IMonad::getDataItem), 4},
                           {"getState", VirtualSlot(&IMonad::getState), 5},
                           {"getChangedState", VirtualSlot(&IMonad::getChangedState), 6},
                           {"attemptLiveEdit", VirtualSlot(&IMonad::attemptLiveEdit), 7},
                           {"getInterface", VirtualSlot(&IMonad::getInterface), 8},
                           {"release", VirtualSlot(&IMonad::release), 9}});
    // now keeps slot 0, as in ICurrentTime, and the destructor's pair follows it at 1 and 2. That
    // is why getInterface starts at 3 and not at 1.
    ExpectSlots("IMonadRx", {{"now", VirtualSlot(&IMonadRx::now), 0},
                             {"getInterface", VirtualSlot(&IMonadRx::getInterface), 3},
                             {"getQueueFactory", VirtualSlot(&IMonadRx::getQueueFactory), 4},
                             {"getQueueID", VirtualSlot(&IMonadRx::getQueueID), 5},
                             {"getTimerQueue", VirtualSlot(&IMonadRx::getTimerQueue), 6},
                             {"getPortFactoryInterface", VirtualSlot(&IMonadRx::getPortFactoryInterface), 7},
                             {"getILoggerConnect", VirtualSlot(&IMonadRx::getILoggerConnect), 8},
                             {"getISecurity", VirtualSlot(&IMonadRx::getISecurity), 9},
                             {"getAlarmSystemInterface", VirtualSlot(&IMonadRx::getAlarmSystemInterface), 10},
                             {"getIProjectInfo", VirtualSlot(&IMonadRx::getIProjectInfo), 11},
                             {"getIProcessInfo", VirtualSlot(&IMonadRx::getIProcessInfo), 12},
                             {"getIConnect", VirtualSlot(&IMonadRx::getIConnect), 13},
                             {"getURL", VirtualSlot(&IMonadRx::getURL), 14},
                             {"notifyItemChange", VirtualSlot(&IMonadRx::notifyItemChange), 15}});
}

// What is ended by release() cannot be deleted by its holder; the attribute browser has no
// destructor slot at all.
TEST(MonadContract, DestructorsAreNotTheHolders) {
    // is_destructible asks whether outside code may destroy the type. False means that a delete
    // through the interface pointer does not compile, which leaves release() to the holder.
    EXPECT_FALSE(std::is_destructible<IMonadLibrary>::value);
    EXPECT_FALSE(std::is_destructible<IMonadClass>::value);
    EXPECT_FALSE(std::is_destructible<IMonad>::value);
    EXPECT_FALSE(std::is_destructible<IAttributeBrowser>::value);
    // A virtual destructor here would add two slots to the table, and ahead of getAttributeInfo it
    // would move that operation from 0 to 2.
    EXPECT_FALSE(std::has_virtual_destructor<IAttributeBrowser>::value);
    // This trait looks at whether the destructor is virtual and not at who may call it, so
    // IMonadClass can fail is_destructible above and still pass here. An implementation that
    // deletes itself through the base then runs the derived destructor.
    EXPECT_TRUE(std::has_virtual_destructor<IMonadClass>::value);
    EXPECT_TRUE(std::has_virtual_destructor<mdf::MonadClassDef>::value);
    EXPECT_TRUE(std::has_virtual_destructor<IMonadRx>::value);
}

// The host double of monad tests answers, through the interface, what it was given.
TEST(MonadContract, FakeHostAnswersWhatItWasGiven) {
    // These two addresses point at no object. The test compares them as identities and must never
    // dereference them.
    auto* factory = reinterpret_cast<message::IQueueFactory*>(std::uintptr_t{0x1000});
    auto* connect = reinterpret_cast<IConnect*>(std::uintptr_t{0x2000});
    const zu::vor::WendoURL url(u"\\\\M\\P\\Tag1");
    testsupport::FakeMonadHost fake(factory, 7, url);
    // The queries go through the interface reference and the setters through the fake, so an
    // override that no longer matches the interface shows up here.
    IMonadRx& host = fake;

    // Until setNow is called the clock stands at AbsTime::min.
    EXPECT_TRUE(host.now() == zu::vor::AbsTime::min);
    fake.setNow(zu::vor::AbsTime(5));
    EXPECT_TRUE(host.now() == zu::vor::AbsTime(5));
    EXPECT_EQ(factory, host.getQueueFactory());
    EXPECT_EQ(7u, host.getQueueID());
    EXPECT_TRUE(host.getURL() == url);
    // The connect pointer is not a constructor argument, unlike the factory, the queue ID and the
    // URL: it is null until setConnect.
    EXPECT_EQ(nullptr, host.getIConnect());
    fake.setConnect(connect);
    EXPECT_EQ(connect, host.getIConnect());

    // Two different URLs show that the fake keeps the whole list in order and not just the last
    // change.
    host.notifyItemChange(zu::vor::WendoURL(u"a"));
    host.notifyItemChange(url);
    // This has to be an ASSERT, because the lines below index elements 0 and 1 and would read past
    // the end of a shorter list.
    ASSERT_EQ(2u, fake.itemChanges().size());
    EXPECT_TRUE(fake.itemChanges()[0] == zu::vor::WendoURL(u"a"));
    EXPECT_TRUE(fake.itemChanges()[1] == url);

    // What the fake was not given is answered with null, so code under test that needs one of
    // these must cope with null. getTimerQueue returns an object that wraps its pointer, hence the
    // get().
    EXPECT_EQ(nullptr, host.getInterface(0));
    EXPECT_EQ(nullptr, host.getTimerQueue().get());
    EXPECT_EQ(nullptr, host.getPortFactoryInterface());
    EXPECT_EQ(nullptr, host.getILoggerConnect());
    EXPECT_EQ(nullptr, host.getISecurity());
    EXPECT_EQ(nullptr, host.getAlarmSystemInterface());
    EXPECT_EQ(nullptr, host.getIProjectInfo());
    EXPECT_EQ(nullptr, host.getIProcessInfo());
}

} // namespace
