// Helpers of the message-system tests: a factory fixture, receivers that record what they get,
// and a processing thread that owns its queue.
#pragma once

#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/IReceiver.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/message/QueueFactory.h"

#include "platform/vxworks/VxTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace msgtest {

using namespace zu::kestro::message;

using Plain = Message<int, false>;   // may be refused or evicted by a full queue
using Critical = Message<int, true>; // never refused

// What a receiver saw of a message: its payload, or k_null.
constexpr int k_null = -1000;

inline int PayloadOf(const IMessage* m) {
    if (m == nullptr) {
        return k_null;
    }
    if (auto* p = dynamic_cast<const Plain*>(m)) {
        return p->payload();
    }
    if (auto* c = dynamic_cast<const Critical*>(m)) {
        return c->payload();
    }
    return k_null - 1;
}

// Counts live objects and copies, to see what is copied and what is moved.
class Counted : public IMessage2 {
public:
    explicit Counted(int id) : m_id(id) { ++live; }
    Counted(const Counted& other) : IMessage2(), m_id(other.m_id) {
        ++live;
        ++copies;
    }
    ~Counted() override { --live; }
    IMessage* copy() const override { return new Counted(*this); }
    std::uint32_t what() const override { return static_cast<std::uint32_t>(m_id); }
    bool isCritical() const override { return false; }
    static inline std::atomic<int> live{0};
    static inline std::atomic<int> copies{0};

private:
    int m_id;
};

// Records the payloads it receives, in order; answers with `respond` when set.
class Recorder : public IReceiver {
public:
    IMessage* receive(const IMessage* message) override {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_seen.push_back(PayloadOf(message));
        }
        return respond ? respond(message) : nullptr;
    }
    std::vector<int> seen() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_seen;
    }
    std::size_t count() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_seen.size();
    }
    std::function<IMessage*(const IMessage*)> respond;

private:
    std::mutex m_mutex;
    std::vector<int> m_seen;
};

// Every test gets a fresh factory and starts with the mixin's statics null.
class FactoryTest : public ::testing::Test {
protected:
    FactoryTest() {
        KestroMessageQueueMixin::setQueueFactory(nullptr);
        KestroMessageQueueMixin::setKestroQueueID(0);
    }
    ~FactoryTest() override {
        KestroMessageQueueMixin::setQueueFactory(nullptr);
        KestroMessageQueueMixin::setKestroQueueID(0);
    }
    QueueFactory factory;
};

// A task that creates a queue and processes it until stopped, then releases it. A gated queue
// delivers only as many messages as it was allowed to. Its state is shared, so an abandoned
// task (a test that timed out) touches no freed memory.
class QueueThread {
public:
    QueueThread(QueueFactory& factory, int maxSize, bool gated) : m_state(std::make_shared<State>()) {
        auto state = m_state;
        m_task = vxsupport::spawn("tQueueThread", [state, &factory, maxSize, gated] {
            IProcessor* queue = factory.newQueue(true, maxSize);
            state->queue = queue;
            state->id = queue->getID();
            state->ready = true;
            while (!state->stop) {
                if (gated && state->permits.load() == 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    continue;
                }
                if (queue->process(2)) {
                    state->permits.fetch_sub(gated ? 1 : 0);
                    state->delivered.fetch_add(1);
                }
            }
            queue->release();
        });
        EXPECT_TRUE(vxsupport::eventually([&] { return m_state->ready.load(); }));
    }
    // Lets a gated queue deliver n more messages.
    void allow(int n) { m_state->permits.fetch_add(n); }
    // Waits (bounded) until n messages have been delivered in all.
    bool delivered(int n) {
        return vxsupport::eventually([&] { return m_state->delivered.load() >= n; });
    }
    // Stops and waits (bounded) for the end; false when the task is stuck, which is abandoned.
    bool stop() {
        m_state->stop = true;
        return m_task != TASK_ID_ERROR && vxsupport::ended(m_task);
    }
    ~QueueThread() {
        if (!m_state->stop) {
            stop();
        }
    }
    unsigned int id() const { return m_state->id; }
    IProcessor* queue() const { return m_state->queue; }

private:
    struct State {
        std::atomic<bool> ready{false};
        std::atomic<bool> stop{false};
        std::atomic<int> permits{0};
        std::atomic<int> delivered{0};
        IProcessor* queue = nullptr;
        unsigned int id = 0;
    };
    std::shared_ptr<State> m_state;
    TASK_ID m_task = TASK_ID_ERROR;
};

// Runs body on a task of its own; finished() waits for it (bounded). A stuck task is abandoned.
class Task {
public:
    explicit Task(std::function<void()> body) : m_done(std::make_shared<std::atomic<bool>>(false)) {
        auto done = m_done;
        m_task = vxsupport::spawn("tMsgTestTask", [body, done] {
            body();
            *done = true;
        });
    }
    bool finished() {
        return vxsupport::eventually([&] { return m_done->load(); });
    }
    bool isFinished() const { return m_done->load(); }

private:
    std::shared_ptr<std::atomic<bool>> m_done;
    TASK_ID m_task = TASK_ID_ERROR;
};

// Processes queue on the calling thread, one message at a time, until done() holds; false when it
// still does not after bound.
inline bool PumpUntil(IProcessor& queue, const std::function<bool()>& done,
                      std::chrono::seconds bound = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        queue.process(1);
    }
    return true;
}

} // namespace msgtest
