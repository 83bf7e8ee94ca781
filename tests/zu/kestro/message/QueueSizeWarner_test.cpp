/*
 * Checks that a state change of a message queue becomes one system event of the right type and
 * text. A recording host stands in for the plug-in environment: the warner is given a pointer to
 * it and reports into its event list. The first test calls stateChanged directly for each state,
 * and the second registers the warner on a real bounded queue and lets posts, refusals and
 * deliveries cause the changes.
 */
#include "zu/kestro/message/QueueSizeWarner.h"

#include "MessageTestSupport.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/vor/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace msgtest;
using zu::vor::osdep::EventLogger;

namespace {

// Cuts each wide character to one char, which is enough for the plain ASCII event texts compared
// here; anything beyond that range would be garbled.
std::string Narrow(const zu::vor::WideString& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.size(); ++i) {
        out += static_cast<char>(text.c_str()[i]);
    }
    return out;
}

// A host that records the system events it is given.
class Host : public zu::kestro::plugin::IPlugInRx2 {
public:
    struct Event {
        EventLogger::EventType type;
        std::string text;
    };
    void reportSystemEvent(EventLogger::EventType type, const zu::vor::WideString& text) override {
        events.push_back({type, Narrow(text)});
    }
    IQueueFactory* getIQueueFactory() override { return nullptr; }
    std::uint32_t getKestroQueueID() override { return 0; }
    zu::kestro::IConnect* getIConnect() override { return nullptr; }
    zu::kestro::IItemBrowser* getIItemBrowser() override { return nullptr; }
    zu::kestro::plugin::INodeObserverFactory* getNodeObserverFactory() override { return nullptr; }
    zu::kestro::plugin::ISecurity* getISecurity() override { return nullptr; }
    zu::kestro::plugin::IProcess* getIProcess() override { return nullptr; }
    zu::vor::Interface* getAlarmSystemInterface() override { return nullptr; }
    // A reference cannot be null like the other answers, so an unexpected call throws and fails
    // the test.
    zu::kestro::timer::TimerQ& getTimerQueue() override { throw std::logic_error("no timer queue"); }
    void registerInterface(zu::vor::Interface*, std::uint32_t) override {}
    zu::kestro::config::IConfiguration* getIConfiguration() override { return nullptr; }

    std::vector<Event> events;
};

using State = IMessageQueueStateReceiver::MessageQueueState;

TEST(QueueSizeWarner, OneEventPerState) {
    struct Case {
        State state;
        EventLogger::EventType type;
        const char* text;
    } cases[] = {
        {IMessageQueueStateReceiver::Normal, EventLogger::Information,
         "The fervane message queue is in normal state."},
        {IMessageQueueStateReceiver::CloseToOverflow, EventLogger::Warning,
         "The fervane message queue is close to overflow."},
        {IMessageQueueStateReceiver::Overflown, EventLogger::Error,
         "The fervane message queue has overflown."},
    };
    for (const Case& c : cases) {
        // A fresh host per case, so the count of one event covers this state alone.
        Host host;
        QueueSizeWarner warner(&host);
        warner.stateChanged(17, c.state);
        ASSERT_EQ(1u, host.events.size());
        EXPECT_EQ(c.type, host.events[0].type);
        EXPECT_EQ(c.text, host.events[0].text);
        EXPECT_EQ(nullptr, warner.getInterface(static_cast<IMessageQueueStateReceiver::InterfaceID>(0)));
    }
    // A warner without a host is allowed: the change is dropped without an exception.
    QueueSizeWarner silent(nullptr);
    EXPECT_NO_THROW(silent.stateChanged(1, IMessageQueueStateReceiver::Overflown));
}

class QueueSizeWarnerOnAQueue : public FactoryTest {};

// Bounded at 100 with the engine's fractions: close to overflow above 90, normal below 85, one
// overflow event however often the queue refuses before it is normal again.
TEST_F(QueueSizeWarnerOnAQueue, ReportsTheMainQueuesStates) {
    Host host;
    QueueSizeWarner warner(&host);
    IProcessor* queue = factory.newQueue(true, 100);
    Recorder target;
    const unsigned int id = factory.registerReceiver(queue->getID(), &target);
    IPoster* poster = factory.newPoster(id);
    // High mark 0.9 * 100 = 90, low mark 90 - 0.05 * 100 = 85.
    factory.registerStateReceiver(queue->getID(), warner, 0.9, 0.05);
    const Plain m(0, 1);
    for (int i = 0; i < 100; ++i) {
        poster->post(&m);
    }
    // The refusal marks the overflow, but the event is sent with the next delivery. Filling past
    // 90 without delivering therefore gave no warning event.
    EXPECT_THROW(poster->post(&m), zu::vor::exception::BoundExceeded2);
    queue->process(0);
    // Fills the place just freed, so the next post is refused again while the queue still counts
    // as overflown.
    poster->post(&m);
    EXPECT_THROW(poster->post(&m), zu::vor::exception::BoundExceeded2);
    while (queue->process(0)) {
    }
    // One error from the first delivery and one information event when draining falls below 85.
    // Leaving overflow goes straight to normal, with no warning while the queue passes through 90.
    ASSERT_EQ(2u, host.events.size());
    EXPECT_EQ(EventLogger::Error, host.events[0].type);
    EXPECT_EQ(EventLogger::Information, host.events[1].type);
    // The warner is a local, so it is taken off the queue before it goes out of scope.
    factory.unregisterStateReceiver(queue->getID(), warner);
    poster->release();
    factory.unregisterReceiver(id);
    queue->release();
}

} // namespace
