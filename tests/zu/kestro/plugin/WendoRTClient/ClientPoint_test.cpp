// The client plug-in as the configuration tree meets it: items from getDataItem over the
// protocol runtime stand-in's remote variables, a recording sink on the output and a request
// source on the input, the main queue processed on the test's thread.
#include "support/PinnedWallClock.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/RecordingSubscriber.h"

#include "wendoRuntimeTest.h"

#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/message/MessageTestSupport.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/kestro/plugin/WendoRTClient/ClientPoint.h"
#include "zu/kestro/plugin/WendoRTClient/PlugInManager.h"
#include "zu/vor/Exception.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using zu::kestro::StreamBaseType;
using zu::kestro::plugin::WendoRTClient::ClientPoint;
using zu::kestro::plugin::WendoRTClient::OnDataChangePoster;
using zu::vor::AbsTime;
using zu::vor::WendoURL;
using Sink = testsupport::FakeEndPoint<VarData, false>;

// Machine m, process P and the path T within it. This is the shortest form that yields a point,
// since a URL that ends at the process yields none.
const char16_t k_Remote[] = u"\\\\m\\P\\T";

// The plug-in's view of its host. Just the queue factory and the queue ID carry real values, and
// the fixture must fill them in before the plug-in's entry is called. The other services answer
// null, so a test that passes shows that the client plug-in can do without them there.
class Host : public zu::kestro::plugin::IPlugInRx {
public:
    zu::kestro::message::IQueueFactory* getIQueueFactory() override { return factory; }
    std::uint32_t getKestroQueueID() override { return queueID; }
    zu::kestro::IConnect* getIConnect() override { return nullptr; }
    zu::kestro::IItemBrowser* getIItemBrowser() override { return nullptr; }
    zu::kestro::plugin::INodeObserverFactory* getNodeObserverFactory() override { return nullptr; }
    zu::kestro::plugin::ISecurity* getISecurity() override { return nullptr; }
    zu::kestro::plugin::IProcess* getIProcess() override { return nullptr; }
    zu::vor::Interface* getAlarmSystemInterface() override { return nullptr; }
    // A reference cannot be null, so a use of the timer queue is made visible by throwing.
    zu::kestro::timer::TimerQ& getTimerQueue() override { throw std::logic_error("no timer queue"); }
    void reportSystemEvent(zu::vor::osdep::EventLogger::EventType, const zu::vor::WideString&) override {
        // Counted so that tests can assert that a dropped or failed post raised no system event at
        // the host.
        ++events;
    }

    zu::kestro::message::IQueueFactory* factory = nullptr;
    std::uint32_t queueID = 0;
    int events = 0;
};

// The host's message system, but every poster it makes throws `fail` from each post, as a queue
// that fails in some other way than by being full would.
class FailingPostFactory : public zu::kestro::message::IQueueFactory {
public:
    explicit FailingPostFactory(zu::kestro::message::IQueueFactory& real) : real(real) {}
    zu::kestro::message::IProcessor* newQueue(bool b, int maxSize) override {
        return real.newQueue(b, maxSize);
    }
    zu::kestro::message::ISender* newSender(unsigned int id) override { return real.newSender(id); }
    // Only posters made from a receiver ID alone fail. Queues, receivers, senders and the other
    // kinds of poster come from the real factory, so the rest of the message system keeps working.
    zu::kestro::message::IPoster* newPoster(unsigned int) override { return new Poster(*this); }
    zu::kestro::message::IPoster* newPoster(unsigned int id, unsigned int response) override {
        return real.newPoster(id, response);
    }
    zu::kestro::message::IPoster* newReplacingPoster(unsigned int id) override {
        return real.newReplacingPoster(id);
    }
    unsigned int registerReceiver(unsigned int queueID, zu::kestro::message::IReceiver* receiver) override {
        return real.registerReceiver(queueID, receiver);
    }
    void unregisterReceiver(unsigned int id) override { real.unregisterReceiver(id); }

    std::function<void()> fail; // set before a point is made
    // Atomic because posts arrive on the runtime's thread while the test's thread reads and resets
    // the count.
    std::atomic<int> posts{0};

private:
    class Poster : public zu::kestro::message::IPoster {
    public:
        explicit Poster(FailingPostFactory& factory) : factory(factory) {}
        void post(const zu::kestro::message::IMessage*) override {
            // Counted before fail() runs, because fail() throws and nothing after it would be
            // reached.
            ++factory.posts;
            factory.fail();
        }
        // The poster was made with new and is given up through release(), so it deletes itself.
        void release() override { delete this; }

    private:
        FailingPostFactory& factory;
    };
    zu::kestro::message::IQueueFactory& real;
};

// Builds the engine's side around one plug-in: runtime, main queue, host, plug-in, remote
// variable, in that order. Messages wait in the main queue until the test's own thread processes
// them, which lets a test decide when a change arrives. Derived fixtures choose the queue's bound
// or the failing factory through the constructor.
class ClientPointTest : public ::testing::Test {
protected:
    explicit ClientPointTest(int bound = -1, bool failingPosts = false) {
        // The runtime's state is shared by the whole process, so it is reset here and again in the
        // destructor to keep one test's variables from reaching the next.
        wendotest::reset();
        queue = factory.newQueue(true, bound);
        // The cast gives both branches a common type: pointers to two unrelated factory classes do
        // not convert to each other in a conditional expression.
        host.factory =
            failingPosts ? static_cast<zu::kestro::message::IQueueFactory*>(&failingFactory) : &factory;
        host.queueID = queue->getID();
        // The host must be complete by now, since the entry receives it. The cast yields null if
        // the entry gives nothing or another kind of plug-in, which the first test checks.
        plugIn = dynamic_cast<zu::kestro::plugin::IRealTimeClientPlugIn*>(
            zu_kestro_plugin_WendoRTClient_GetPlugInInterface(&host));
        wendotest::addRemoteVariable(k_Remote, VarData(1.5), 0);
    }
    ~ClientPointTest() override {
        // The plug-in goes before the queue that its points post to.
        if (plugIn != nullptr) {
            plugIn->release();
        }
        queue->release();
        // The mixin keeps the factory and the queue ID in static state. The factory is a member of
        // this fixture, so the pointer would dangle after the test if it were not cleared.
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(nullptr);
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(0);
        wendotest::reset();
    }

    // The cast to the concrete class gives tests access to calls such as deliverDataChange. The
    // caller owns the point and ends it with release(). The result is null when the plug-in gives
    // no item for the URL.
    ClientPoint* newPoint(const char16_t* url = k_Remote) {
        zu::kestro::StreamDataType type = zu::kestro::k_StreamVarData;
        std::uint32_t flags = 0;
        return dynamic_cast<ClientPoint*>(plugIn->getDataItem(WendoURL(url), type, flags));
    }
    // Processes the main queue until done() holds; false after 10 s.
    bool pumpUntil(const std::function<bool()>& done) { return msgtest::PumpUntil(*queue, done); }

    // Waits, processing nothing, until a runtime thread has queued a message; false after 10 s.
    bool waitQueued() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (queue->isEmpty()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    zu::kestro::message::QueueFactory factory;
    // Must be declared after factory, because members are initialised in order of declaration and
    // this one keeps a reference to it.
    FailingPostFactory failingFactory{factory};
    zu::kestro::message::IProcessor* queue = nullptr;
    Host host;
    zu::kestro::plugin::IRealTimeClientPlugIn* plugIn = nullptr;
    testsupport::CallLog log;
};

TEST_F(ClientPointTest, GetDataItemGivesAPointOnlyForAMachineURLWithAPathInTheProcess) {
    ASSERT_NE(nullptr, plugIn);
    EXPECT_EQ(u"WendoRTClient", std::u16string(plugIn->getName().c_str()));
    EXPECT_EQ(zu::kestro::plugin::k_RealTimeClientPlugIn, plugIn->getType());
    // The first row has no path behind the process, the fourth has a dot in place of a machine
    // name, and the last two name no machine. All four yield null.
    const struct {
        const char16_t* url;
        bool point;
    } cases[] = {
        {u"\\\\m\\P", false},    {u"\\\\m\\P\\T", true}, {u"\\\\m\\P\\F\\T", true},
        {u"\\\\.\\P\\T", false}, {u"\\P\\T", false},     {u"P\\T", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)));
        // type and flags start with values other than the expected ones, to show that getDataItem
        // sets both even when it returns null.
        zu::kestro::StreamDataType type = zu::kestro::k_StreamDouble;
        std::uint32_t flags = 0;
        zu::kestro::IDataItem* item = plugIn->getDataItem(WendoURL(c.url), type, flags);
        EXPECT_EQ(c.point, item != nullptr);
        EXPECT_EQ(zu::kestro::k_StreamVarData, type);
        EXPECT_EQ(3u, flags);
        if (item != nullptr) {
            item->release();
        }
    }
}

TEST_F(ClientPointTest, DeliveriesByMaskReachTheSinkInsideABatch) {
    const AbsTime reported(1000);
    // A delivery without a reported time takes the wall clock for its batch, so the clock is
    // pinned to make that time known.
    const AbsTime pinned = testsupport::PinWallClock(1700000000LL);
    struct Case {
        std::uint32_t mask;
        std::uint64_t quality;
        std::uint32_t status;
        std::vector<std::string> calls;
        AbsTime batch;
    };
    // The mask says which fields count: 1 the value, 2 the quality, 4 the reported time, 8 the
    // status. Mask 5 is 1 + 4, so its batch opens at the reported 1000, while masks 1 and 3 use
    // the pinned clock. Escapes and the break come before the batch, and a status alone opens
    // none, so the last row's batch time is never compared.
    const std::vector<Case> cases = {
        {1, 0, 0, {"group.begin", "sink.write", "group.end"}, pinned},
        {5, 0, 0, {"group.begin", "sink.write", "group.end"}, reported},
        {3,
         0xC0,
         0,
         {"sink.writeEscape", "sink.writeBreak", "group.begin", "sink.write", "group.end"},
         pinned},
        {3, 0x100000000ull, 0, {"sink.writeEscape", "group.begin", "sink.write", "group.end"}, pinned},
        {8, 0, 0x80000001u, {"sink.writeEscape"}, AbsTime(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        log.clear();
        Sink sink("sink", log);
        testsupport::RecordingSubscriber group("group", log);
        ClientPoint* point = newPoint();
        ASSERT_NE(nullptr, point);
        point->connectOutput(&sink);
        point->getTimeGroup()->subscribe(&group);
        // Connecting and subscribing may leave calls of their own. Clearing here keeps just what
        // the delivery causes.
        log.clear();
        sink.received.clear();
        // Called directly, as the queued message would do it, so no thread is involved and the
        // calls are complete on return.
        point->deliverDataChange(
            OnDataChangePoster::MessageData{point, c.mask, VarData(2.5), c.quality, c.status, reported});
        EXPECT_EQ(c.calls, log.names());
        for (const testsupport::Call& call : log.calls) {
            if (call.op == "begin") {
                EXPECT_EQ(c.batch, call.at);
            }
        }
        for (const auto& r : sink.received) {
            if (r.op == "write") {
                EXPECT_EQ(2.5, r.value.getDoubleValue());
            } else if (r.op == "writeEscape" && r.command == StreamBaseType::k_EscapeQuality64) {
                // The quality travels as a 64-bit integer: 0x100000000 in the fourth row would not
                // fit into 32 bits.
                EXPECT_EQ(VarData::k_UInt64, r.payload.getTypeCode());
                EXPECT_EQ(c.quality, r.payload.getUInt64Value());
            } else if (r.op == "writeEscape") {
                EXPECT_EQ(StreamBaseType::k_EscapeStatus, r.command);
                // The status is unsigned before it becomes a double, so 0x80000001 arrives as
                // 2147483649 and not as a negative number.
                EXPECT_EQ(static_cast<double>(c.status), r.payload.getDoubleValue());
            }
        }
        // The subscriber is a local of this loop pass and must leave the time group before it is
        // destroyed.
        point->getTimeGroup()->unsubscribe(&group);
        point->release();
    }
}

TEST_F(ClientPointTest, AnUnconnectedOutputTakesNothing) {
    Sink sink("sink", log);
    ClientPoint* point = newPoint();
    point->connectOutput(&sink);
    point->disconnectOutput();
    log.clear();
    // Mask 15 sets all four bits, so value, quality, time and status are each offered and none may
    // reach the former sink.
    point->deliverDataChange(
        OnDataChangePoster::MessageData{point, 15, VarData(1.0), 0x100000000ull, 1, AbsTime(5)});
    EXPECT_TRUE(log.calls.empty());
    point->release();
}

TEST_F(ClientPointTest, RemoteChangesHopToTheEngineThread) {
    Sink sink("sink", log);
    ClientPoint* point = newPoint();
    point->connectOutput(&sink);
    wendotest::pushRemoteChange(k_Remote, 1 | 4, VarData(7.0), 0, 0, AbsTime(77));
    // Searches all writes received, since the subscription's first report of 1.5 can arrive ahead
    // of the 7.0.
    auto wrote = [&](double v) {
        for (const auto& r : sink.received) {
            if (r.op == "write" && r.value.getDoubleValue() == v) {
                return true;
            }
        }
        return false;
    };
    // The change is queued by the runtime's thread and reaches the sink when this thread processes
    // the queue.
    EXPECT_TRUE(pumpUntil([&] { return wrote(7.0); }));
    // Writes reach the remote variable.
    point->write(VarData(3.0));
    const std::vector<VarData> writes = wendotest::remoteWrites(k_Remote);
    ASSERT_EQ(1u, writes.size());
    EXPECT_EQ(3.0, writes[0].getDoubleValue());
    point->release();
}

TEST_F(ClientPointTest, ReadsAnswerTheRuntimesCopy) {
    ClientPoint* point = newPoint();
    // The subscription's first report brings value and quality into the runtime's copy.
    VarData value;
    // Before the first report there may be nothing to read, so the read is repeated while the
    // queue is processed.
    ASSERT_TRUE(pumpUntil([&] { return point->read(value); }));
    EXPECT_EQ(1.5, value.getDoubleValue());
    // Bits 2 and 8 bring a quality and a status but no value, hence the empty VarData.
    wendotest::pushRemoteChange(k_Remote, 2 | 8, VarData(), 0, 0x80000000u, AbsTime(1));
    VarData status;
    // A successful read is not enough, because it could still answer the earlier status; the loop
    // waits for one that is not zero.
    ASSERT_TRUE(pumpUntil([&] {
        return point->readEscape(StreamBaseType::k_EscapeStatus, status) && status.getDoubleValue() != 0.0;
    }));
    EXPECT_EQ(2147483648.0, status.getDoubleValue());

    VarData quality;
    ASSERT_TRUE(point->readEscape(StreamBaseType::k_EscapeQuality, quality));
    // The two quality commands differ: after a pushed quality of 0, k_EscapeQuality answers
    // 0x80000000, which is 2147483648, while k_EscapeQuality64 gives the plain 0.
    EXPECT_EQ(2147483648.0, quality.getDoubleValue());
    ASSERT_TRUE(point->readEscape(StreamBaseType::k_EscapeQuality64, quality));
    EXPECT_EQ(VarData::k_UInt64, quality.getTypeCode());
    EXPECT_EQ(0u, quality.getUInt64Value());
    for (auto command : {StreamBaseType::k_EscapeAttributes, StreamBaseType::k_EscapeRewiring}) {
        // The 9.0 is a marker: a command the point does not answer must return false and leave the
        // caller's variable alone.
        VarData untouched(9.0);
        EXPECT_FALSE(point->readEscape(command, untouched));
        EXPECT_EQ(9.0, untouched.getDoubleValue());
    }
    point->release();
}

TEST_F(ClientPointTest, RequestInputActivatesTheRemoteVariableButNotWhileRewiring) {
    Sink requester("requester", log);
    ClientPoint* point = newPoint();
    // A plain input returns no sink and leaves the flags at 7. The request input returns the
    // point's sink and adds 8, which makes 15.
    EXPECT_EQ(nullptr, point->connectInput(&requester));
    EXPECT_EQ(7u, wendotest::remoteStateFlags(k_Remote));
    EXPECT_EQ(point->getSink(), point->connectRequestInput(&requester));
    EXPECT_EQ(15u, wendotest::remoteStateFlags(k_Remote));

    // While rewiring is on, disconnecting and connecting again leaves the flags at 15, so the
    // remote variable stays active throughout. Once rewiring is off, a disconnect takes the 8 away
    // and the flags return to 7.
    point->writeEscape(StreamBaseType::k_EscapeRewiring, VarData(true));
    point->disconnectInput();
    EXPECT_EQ(15u, wendotest::remoteStateFlags(k_Remote));
    point->connectRequestInput(&requester);
    EXPECT_EQ(15u, wendotest::remoteStateFlags(k_Remote));
    point->writeEscape(StreamBaseType::k_EscapeRewiring, VarData(false));
    point->disconnectInput();
    EXPECT_EQ(7u, wendotest::remoteStateFlags(k_Remote));
    point->release();
}

TEST_F(ClientPointTest, AFailedSubscriptionLeavesAnInertPoint) {
    // Must come before newPoint, because the subscription is made while the point is created.
    wendotest::failNext("Subscribe", static_cast<std::int32_t>(0x80004005u));
    Sink requester("requester", log);
    ClientPoint* point = newPoint();
    ASSERT_NE(nullptr, point);
    // The point itself exists, so the tree has an item to hold, but it has no remote side. The
    // calls below must each cope with that: reads answer false and the write goes nowhere.
    EXPECT_EQ(nullptr, point->getRemotePoint());
    point->connectRequestInput(&requester);
    point->write(VarData(1.0));
    VarData value;
    EXPECT_FALSE(point->read(value));
    EXPECT_FALSE(point->readEscape(StreamBaseType::k_EscapeQuality, value));
    EXPECT_TRUE(wendotest::remoteWrites(k_Remote).empty());
    point->release();
}

TEST_F(ClientPointTest, AChangeQueuedForAReleasedPointNeverArrives) {
    Sink sink("sink", log);
    ClientPoint* point = newPoint();
    point->connectOutput(&sink);
    // The first report is queued, not yet delivered; the point goes first.
    ASSERT_TRUE(waitQueued());
    point->release();
    // Empties the queue, including the message that names the released point.
    while (queue->process(0)) {
    }
    EXPECT_TRUE(sink.received.empty());
}

// A bound of one message lets the subscription's first report fill the main queue.
class FullQueueTest : public ClientPointTest {
protected:
    FullQueueTest() : ClientPointTest(1) {}
};

TEST_F(FullQueueTest, AFullQueueDropsAChangeSilently) {
    Sink sink("sink", log);
    ClientPoint* point = newPoint();
    point->connectOutput(&sink);
    // The 1.5 must hold the single place first, or the 4.0 could be accepted in its stead.
    ASSERT_TRUE(waitQueued());
    // Runs on the test's thread, so an exception that got out would fail the test here.
    point->postDataChange(1, VarData(4.0), 0, 0, AbsTime(1)); // refused, not thrown
    while (queue->process(0)) {
    }
    std::vector<double> values;
    for (const auto& r : sink.received) {
        if (r.op == "write") {
            values.push_back(r.value.getDoubleValue());
        }
    }
    EXPECT_EQ(std::vector<double>{1.5}, values); // the first report only
    EXPECT_EQ(0, host.events);
    point->release();
}

// Keeps the default bound and hands the plug-in the factory whose posters throw.
class FailingPostTest : public ClientPointTest {
protected:
    FailingPostTest() : ClientPointTest(-1, true) {}
};

// Each change of the remote variable meets a poster that throws: a full queue's refusal is
// dropped silently, anything else is reported once per change; no exception leaves the runtime's
// callback (it would end the process) and nothing reaches the queue or the sink.
TEST_F(FailingPostTest, AFailedPostIsReportedOnceAndLeavesNothing) {
    zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    // One row for each way out of a post: the refusal of a full queue, another engine exception, a
    // standard exception, and an int, which no handler for an exception class would catch.
    const struct {
        const char* name;
        std::function<void()> fail;
        const char* report; // null: no report
    } cases[] = {
        {"full queue", [] { throw zu::vor::exception::BoundExceeded2("Message queue", "q", 1); }, nullptr},
        {"engine exception",
         [] { throw zu::vor::exception::NotFound2("receiver", "zu/kestro/message/Queue", 7); },
         "Unexpected zu::vor::exception caught \n        Thrown From File: zu/kestro/message/Queue"},
        {"std exception", [] { throw std::runtime_error("queue broken"); },
         "Unexpected std::exception caught \n        Description: queue broken"},
        {"foreign object", [] { throw 7; }, "ClientPoint(314): Release Assertion failed: false\a\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both must be set before newPoint, which starts the runtime's callbacks. No callback can
        // be reading them now, since the previous pass released its point.
        failingFactory.fail = c.fail;
        failingFactory.posts = 0;
        Sink sink("sink", log);
        ClientPoint* point = newPoint();
        point->connectOutput(&sink);
        // The subscription's first report and one more change, both on the runtime's thread.
        wendotest::pushRemoteChange(k_Remote, 1, VarData(8.0), 0, 0, AbsTime(1));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Two posts are expected, one for the first report and one for the pushed change. The time
        // limit keeps a missing post from hanging the test.
        while (failingFactory.posts < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(2, failingFactory.posts.load());
        // The release waits for a callback still running, so both reports are out.
        point->release();
        // Read after the release, and once per pass, so that the count below covers this row's
        // reports alone.
        const std::string text = console.take();
        std::size_t reports = 0;
        // Each report begins with this text, so counting its occurrences counts the reports. The
        // search resumes one character on, to avoid finding the same one again.
        for (std::size_t at = text.find("ClientPoint(314)"); at != std::string::npos;
             at = text.find("ClientPoint(314)", at + 1)) {
            ++reports;
        }
        EXPECT_EQ(c.report != nullptr ? 2u : 0u, reports) << text;
        if (c.report != nullptr) {
            EXPECT_NE(std::string::npos, text.find(c.report)) << text;
        }
        // The throwing poster passes nothing on, so the real queue must have stayed empty.
        EXPECT_TRUE(queue->isEmpty());
        EXPECT_TRUE(sink.received.empty());
    }
    // The reports go to the console; none of the rows may raise a system event at the host.
    EXPECT_EQ(0, host.events);
}

} // namespace
