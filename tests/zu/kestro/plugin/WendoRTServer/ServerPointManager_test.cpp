#include "zu/kestro/plugin/WendoRTServer/ServerPointManager.h"

#include "PointFakes.h"
#include "zu/kestro/message/MessageTestSupport.h"

#include "wendoRuntimeTest.h"
#include "zu/kestro/plugin/WendoRTServer/CtrlEnvMessages.h"
#include "zu/kestro/plugin/WendoRTServer/PlugInManagerTest.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPointManagerTest.h"
#include "zu/vor/osdep/Thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pointtest;
using zu::kestro::plugin::WendoRTServer::CtrlEnvMessages;
using zu::kestro::plugin::WendoRTServer::PlugInManagerTestAccess;
using zu::kestro::plugin::WendoRTServer::ServerPointManager;
using zu::kestro::plugin::WendoRTServer::ServerPointManagerTestAccess;
using zu::kestro::plugin::WendoRTServer::ToRuntimeTime;
using zu::vor::AbsTime;
using Strings = std::vector<std::string>;

// Runtime objects of the test's own: they record each call by its table position and count
// their references, and are never deleted by a release.
template <typename I>
class Recorded : public I {
public:
    std::int32_t QueryInterface(const IID&, void** out) override {
        *out = nullptr;
        return wendo::k_NoInterface;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
    std::int32_t Reserved3() override { return note("3"); }
    std::int32_t note(const std::string& call) {
        calls.push_back(call);
        return wendo::k_OK;
    }
    // Starts at 1 for the reference that the environment takes over. A final 0 therefore means it
    // was given up once on balance, and 1 would mean it was kept.
    int refs = 1;
    Strings calls;
};

// Arguments follow the position in decimal: ItemAdded(5, 1) becomes 7:5:1 and SetServerStatus(1,
// 5) becomes 16:1:5.
class Registration : public Recorded<IWendoCERegistration> {
public:
    std::int32_t Reserved4() override { return note("4"); }
    std::int32_t Reserved5() override { return note("5"); }
    std::int32_t Reserved6() override { return note("6"); }
    std::int32_t ItemAdded(std::intptr_t handle, std::int32_t count) override {
        return note("7:" + std::to_string(handle) + ":" + std::to_string(count));
    }
    std::int32_t BeginStatusChange(std::int32_t which) override { return note("8:" + std::to_string(which)); }
    std::int32_t EndStatusChange(std::int32_t which) override { return note("9:" + std::to_string(which)); }
    std::int32_t Reserved10() override { return note("10"); }
    std::int32_t Reserved11() override { return note("11"); }
    std::int32_t Reserved12() override { return note("12"); }
    std::int32_t Reserved13() override { return note("13"); }
    std::int32_t Reserved14() override { return note("14"); }
    std::int32_t Close() override { return note("15"); }
    std::int32_t SetServerStatus(std::int32_t which, std::uint32_t code) override {
        return note("16:" + std::to_string(which) + ":" + std::to_string(code));
    }
};

class Receiver : public Recorded<IWendoCEReceiver> {
public:
    std::int32_t OnAttributeChange(std::intptr_t handle, const ITEMDETAILS* details) override {
        return note("4:" + std::to_string(handle) + ":" + std::to_string(details->fieldMask));
    }
    std::int32_t OnAccessChange(std::intptr_t handle) override { return note("5:" + std::to_string(handle)); }
    std::int32_t Reserved6() override { return note("6"); }
    std::int32_t Reserved7() override { return note("7"); }
    std::int32_t Reserved8() override { return note("8"); }
    std::int32_t Reserved9() override { return note("9"); }
    std::int32_t Reserved10() override { return note("10"); }
    std::int32_t Reserved11() override { return note("11"); }
    // Mask, quality and status are logged in decimal, so a quality of 0x10 reads 16, and the value
    // is left out. The time is copied through the pointer, so the environment has to pass a
    // FILETIME even when a report has no time.
    std::int32_t OnDataChange(std::intptr_t handle, std::uint32_t mask, const VarData*, std::uint64_t quality,
                              std::uint32_t status, const FILETIME* time) override {
        lastTime = *time;
        return note("12:" + std::to_string(handle) + ":" + std::to_string(mask) + ":" +
                    std::to_string(quality) + ":" + std::to_string(status));
    }
    // Starts with all bits set so that a time of zero can be told from a call that did not arrive.
    FILETIME lastTime{0xFFFFFFFFu, 0xFFFFFFFFu};
};

// Whole seconds and fraction are converted separately and added in fixed point, so a large count
// costs the fraction no precision. Negative seconds lie before 1904, and 0.25 is exact in binary.
AbsTime SecondsSince1904(long long seconds, double fraction = 0.0) {
    return AbsTime(nZUSS100::tFixedPoint128<64u, true>(seconds) +
                   nZUSS100::tFixedPoint128<64u, true>(fraction));
}

// The classic environment over the recording runtime objects; the test's thread is the
// engine's, with no queue running.
class ClassicTest : public ::testing::Test {
protected:
    ClassicTest() {
        connect.node = node.get();
        node->hasValue = true;
        node->value = VarData(2.5);
        registration.refs = 1;
        receiver.refs = 1;
        environment = ServerPointManagerTestAccess::make(messages, &registration, &receiver);
    }
    ~ClassicTest() override {
        // A test that has released the environment itself sets the pointer to null. Otherwise the
        // reference goes here, in the body, because the recorders and messages are members and are
        // destroyed after it.
        if (environment != nullptr) {
            environment->Release();
        }
    }
    ServerPoint* point(std::intptr_t clientHandle, const char16_t* url = u"\\\\m\\P\\T") {
        // The caller may delete the point. One left alive is destroyed by the environment when it
        // disconnects or goes away, so a test need not keep the pointer.
        return new ServerPoint(clientHandle, zu::vor::WendoURL(url), *environment, &connect, &observers, 0);
    }

    testsupport::CallLog log;
    std::unique_ptr<Node> node = std::make_unique<Node>("tag", log);
    FakeConnect connect;
    FakeObserverFactory observers;
    PlugInManagerTestAccess::Ptr manager =
        PlugInManagerTestAccess::make(zu::vor::osdep::GetCurrentThreadID());
    CtrlEnvMessages messages{manager.get(), &connect, &observers};
    Registration registration;
    Receiver receiver;
    ServerPointManager* environment = nullptr;
};

TEST_F(ClassicTest, QueryInterfaceAnswersTheThreeRuntimeIdentifiers) {
    struct Case {
        const char* name;
        IID iid;
        std::int32_t status;
        bool found;
    };
    const Case cases[] = {
        {"IUnknown", IID_IUnknown, wendo::k_OK, true},
        {"ICERealTime", IID_ICEREALTIME, wendo::k_OK, true},
        {"ICERealTime3", IID_ICEREALTIME3, wendo::k_OK, true},
        {"a browser", IID_IWENDOBROWSER, wendo::k_NoInterface, false},
        {"a receiver", IID_IWENDOREALTIMERECEIVER3, wendo::k_NoInterface, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.status, environment->QueryInterface(c.iid, &out));
        // All three accepted identifiers have to give the same address. The cast goes through
        // ICERealTime3 before void*, because another base of the object could sit at a different
        // address.
        EXPECT_EQ(c.found ? static_cast<void*>(static_cast<ICERealTime3*>(environment)) : nullptr, out);
        if (c.found) {
            EXPECT_EQ(1u, environment->Release()); // the reference it added
        }
    }
    EXPECT_EQ(2u, environment->AddRef());
    EXPECT_EQ(1u, environment->Release());
}

TEST_F(ClassicTest, TheTokenlessRightsCheckIsNotImplemented) {
    std::uint32_t rights = 7;
    std::uint16_t bits = 9;
    // Rights and bits start at 7 and 9 and must come back unchanged: the call is refused without
    // touching its outputs.
    EXPECT_EQ(wendo::k_NotImplemented, environment->GetAccessRights(1, &rights, nullptr, &bits));
    EXPECT_EQ(7u, rights);
    EXPECT_EQ(9, bits);
    EXPECT_EQ(wendo::k_OK, environment->OnConnectionChange(nullptr));
}

TEST_F(ClassicTest, NewBrowserGivesABrowserForTheReceiver) {
    class BrowseReceiver : public IWendoBrowserReceiver {
    public:
        std::int32_t QueryInterface(const IID&, void** out) override {
            *out = nullptr;
            return wendo::k_NoInterface;
        }
        std::uint32_t AddRef() override { return 1; }
        std::uint32_t Release() override { return 1; }
    } receiver;
    IWendoBrowser* browser = reinterpret_cast<IWendoBrowser*>(1);
    EXPECT_EQ(wendo::k_Fail, environment->NewBrowser(u"", nullptr, &browser));
    EXPECT_EQ(nullptr, browser);
    ASSERT_EQ(wendo::k_OK, environment->NewBrowser(u"ignored", &receiver, &browser));
    ASSERT_NE(nullptr, browser);
    EXPECT_EQ(0u, browser->Release());
}

TEST_F(ClassicTest, TimeStampsReachTheRuntimeAsTwoWordsFrom1601) {
    // 1601-01-01 lies 9 561 628 800 s before 1904-01-01.
    struct Case {
        const char* name;
        bool present;
        AbsTime time;
        std::uint32_t low;
        std::uint32_t high;
    };
    // The two words are the halves of a 64-bit count of 100 ns units. A quarter second adds
    // 2500000, or 0x2625A0, to the low word 0x256D4000 and gives 0x259365A0. One second before
    // 1601 is -10000000, whose two's complement fills the high word with ones; it is not clamped
    // to 0.
    const Case cases[] = {
        {"no time", false, AbsTime(), 0, 0},
        {"1601-01-01", true, SecondsSince1904(-9561628800LL), 0, 0},
        {"2000-01-01", true, SecondsSince1904(3029529600LL), 0x256D4000u, 0x01BF53EBu},
        {"2000-01-01 and a quarter second", true, SecondsSince1904(3029529600LL, 0.25), 0x259365A0u,
         0x01BF53EBu},
        {"one second before 1601", true, SecondsSince1904(-9561628801LL), 0xFF676980u, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        environment->onDataChange(3, 4, nullptr, 0, 0, c.present ? &c.time : nullptr);
        EXPECT_EQ(c.low, receiver.lastTime.dwLowDateTime);
        EXPECT_EQ(c.high, receiver.lastTime.dwHighDateTime);
        const FILETIME direct = ToRuntimeTime(c.present ? &c.time : nullptr);
        EXPECT_EQ(c.low, direct.dwLowDateTime);
        EXPECT_EQ(c.high, direct.dwHighDateTime);
    }
}

TEST_F(ClassicTest, ReportsGoToTheReceiverWithStatusZero) {
    const VarData value(1.0);
    // Status 5 goes in and 0 comes out, yet mask 8 is passed on unchanged. In the next call
    // quality 0x10 survives as 16 while status 7 becomes 0 too.
    environment->onDataChange(3, 8, nullptr, 0, 5, nullptr);
    environment->onDataChange(4, 3, &value, 0x10, 7, nullptr);
    environment->onAccessChange(3);
    ITEMDETAILS details{};
    details.fieldMask = 4;
    environment->onAttributeChange(3, details);
    environment->flush();
    EXPECT_EQ((Strings{"12:3:8:0:0", "12:4:3:16:0", "5:3", "4:3:4"}), receiver.calls);
    EXPECT_TRUE(registration.calls.empty());
}

TEST_F(ClassicTest, ServerStatusIsBracketedByTheStatusChange) {
    environment->setServerStatus(0x0ABC7000u);
    // 0x0ABC7000 is 180121600 in decimal. The same first argument, 1, appears in all three calls,
    // and the code has to be set between the begin and the end.
    EXPECT_EQ((Strings{"8:1", "16:1:180121600", "9:1"}), registration.calls);
}

TEST_F(ClassicTest, PointsAreAnnouncedFoundAndRemoved) {
    ServerPoint* first = point(5);
    ServerPoint* second = point(6, u"\\\\m\\P\\U");
    // Construction alone announces a point, with its client handle and a count of 1. The handle
    // used for the lookup below is the point's own address instead.
    EXPECT_EQ((Strings{"7:5:1", "7:6:1"}), registration.calls);
    EXPECT_EQ(first, environment->getPoint(reinterpret_cast<std::intptr_t>(first)));
    EXPECT_EQ(second, environment->getPoint(reinterpret_cast<std::intptr_t>(second)));
    EXPECT_EQ(nullptr, environment->getPoint(reinterpret_cast<std::intptr_t>(first) + 1));
    delete first;
    EXPECT_EQ(nullptr, environment->getPoint(reinterpret_cast<std::intptr_t>(first)));
    EXPECT_EQ(second, environment->getPoint(reinterpret_cast<std::intptr_t>(second)));
}

TEST_F(ClassicTest, DestructionDestroysTheLivePointsSilently) {
    point(5);
    point(6, u"\\\\m\\P\\U");
    // There is one live connection for each point, so the fall to 0 below shows that both points
    // went with the environment.
    ASSERT_EQ(2, connect.requests.live);
    const std::size_t reports = receiver.calls.size();
    environment->Release();
    environment = nullptr;
    EXPECT_EQ(0, connect.requests.live);
    EXPECT_EQ(0, observers.live);
    EXPECT_EQ(reports, receiver.calls.size());
    EXPECT_EQ(0, receiver.refs);
    EXPECT_EQ(0, registration.refs);
}

TEST_F(ClassicTest, DisconnectDestroysThePointsBeforeLeavingTheRuntime) {
    ServerPoint* first = point(5);
    // Taken while the point lives, because disconnect destroys it and the later lookup needs the
    // number alone.
    const std::intptr_t handle = reinterpret_cast<std::intptr_t>(first);
    point(6, u"\\\\m\\P\\U");
    const std::size_t reports = receiver.calls.size();
    registration.calls.clear();
    environment->disconnect();
    EXPECT_EQ(0, connect.requests.live);
    EXPECT_EQ(reports, receiver.calls.size());
    EXPECT_EQ((Strings{"15"}), registration.calls);
    // Both runtime references are given up by disconnect itself, although the environment object
    // lives on until the fixture releases it.
    EXPECT_EQ(0, receiver.refs);
    EXPECT_EQ(0, registration.refs);
    EXPECT_FALSE(environment->isRegistered());
    EXPECT_EQ(nullptr, environment->getPoint(handle));

    // Silent and idle from here on; a second disconnect does nothing.
    environment->onDataChange(5, 1, nullptr, 0, 0, nullptr);
    environment->setServerStatus(1);
    environment->disconnect();
    EXPECT_EQ(reports, receiver.calls.size());
    EXPECT_EQ((Strings{"15"}), registration.calls);
}

// Registration with the runtime stand-in itself.
class ClassicRegistrationTest : public ::testing::Test {
protected:
    ClassicRegistrationTest() { wendotest::reset(); }
    ~ClassicRegistrationTest() override { wendotest::reset(); }

    Strings registrationCalls() {
        Strings out;
        for (const wendotest::Call& c : wendotest::calls()) {
            if (c.object == "registration") {
                out.push_back(std::to_string(c.position) + ":" + std::to_string(c.first) + ":" +
                              std::to_string(c.second));
            }
        }
        return out;
    }

    FakeConnect connect;
    FakeObserverFactory observers;
    PlugInManagerTestAccess::Ptr manager =
        PlugInManagerTestAccess::make(zu::vor::osdep::GetCurrentThreadID());
    CtrlEnvMessages messages{manager.get(), &connect, &observers};
};

TEST_F(ClassicRegistrationTest, RegistersLeavesAndSetsTheServerStatus) {
    auto* environment = new ServerPointManager(messages, u"fervsrv");
    ASSERT_TRUE(environment->isRegistered());
    EXPECT_EQ(1, wendotest::counters().environments);
    environment->setServerStatus(5);
    environment->disconnect();
    EXPECT_EQ((Strings{"8:1:0", "16:1:5", "9:1:0", "15:0:0"}), registrationCalls());
    EXPECT_EQ(0, wendotest::counters().environments);
    // An answer of 2 means that just the creator's reference was left; the two releases then take
    // the count to 0.
    EXPECT_EQ(2u, environment->AddRef()); // the runtime gave its reference up at the close
    environment->Release();
    EXPECT_EQ(0u, environment->Release());
}

TEST_F(ClassicRegistrationTest, AFailedRegistrationStaysSilent) {
    for (const char* step : {"RegisterControlEnvTQ2", "GetRealTimeReceiver"}) {
        SCOPED_TRACE(step);
        // The fixture resets before and after the whole test, not between passes, so the calls of
        // the previous pass are removed here.
        wendotest::clearCalls();
        wendotest::failNext(step, wendo::k_Fail);
        auto* environment = new ServerPointManager(messages, u"fervsrv");
        EXPECT_FALSE(environment->isRegistered());
        // The runtime does not keep it: it routes nothing to it.
        EXPECT_EQ(0, wendotest::counters().environments);
        environment->setServerStatus(0x0ABC7001u);
        environment->onDataChange(1, 1, nullptr, 0, 0, nullptr);
        environment->disconnect();
        // A failed first step leaves no registration to call. A failure at the receiver comes when
        // the registration exists, so one close is expected, and the explicit disconnect must not
        // add a second. Comparing with a std::string compares the text rather than the pointers.
        EXPECT_EQ(step == std::string("RegisterControlEnvTQ2") ? Strings{} : Strings{"15:0:0"},
                  registrationCalls());
        EXPECT_EQ(0u, environment->Release());
    }
}

} // namespace
