// The message system's three paths beside two hand-written queues, in one run:
//   post to delivery with 1 and 4 producers, a consumer that owns the queue and runs process();
//   the cross-thread send round trip beside a condition-variable ping-pong;
//   a replacing poster under a producer that posts as fast as it can.
// The two references are (a) std::mutex + std::condition_variable + std::deque of
// std::unique_ptr, and (b) the same over our CriticalSection and manual-reset Event. Every
// queue allocates one object per message, as a post allocates its copy. allocs_per_post
// counts the module allocator and operator new together.
#include "EngineAllocations.h"

#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/IReceiver.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/vor/osdep/CriticalSection.h"
#include "zu/vor/osdep/Event.h"
#include "zu/vor/osdep/ScopedLock.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

using namespace zu::kestro::message;
using Payload = Message<int, false>;

constexpr int k_batch = 20000; // messages per iteration

using benchsupport::EngineAllocations;

// Producer threads that each run work(producer, count) when released, then wait again.
class Producers {
public:
    Producers(int n, std::function<void(int, int)> work) : m_work(std::move(work)) {
        for (int i = 0; i < n; ++i) {
            m_threads.emplace_back([this, i] { loop(i); });
        }
    }
    ~Producers() {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        for (auto& t : m_threads) {
            t.join();
        }
    }
    void run(int each) {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_each = each;
            ++m_generation;
            m_busy = static_cast<int>(m_threads.size());
        }
        m_cv.notify_all();
    }
    void waitIdle() {
        std::unique_lock<std::mutex> l(m_mutex);
        m_idle.wait(l, [this] { return m_busy == 0; });
    }

private:
    void loop(int index) {
        std::uint64_t seen = 0;
        for (;;) {
            int each = 0;
            {
                std::unique_lock<std::mutex> l(m_mutex);
                m_cv.wait(l, [&] { return m_stop || m_generation != seen; });
                if (m_stop) {
                    return;
                }
                seen = m_generation;
                each = m_each;
            }
            m_work(index, each);
            std::lock_guard<std::mutex> g(m_mutex);
            if (--m_busy == 0) {
                m_idle.notify_all();
            }
        }
    }
    std::function<void(int, int)> m_work;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_cv, m_idle;
    std::uint64_t m_generation = 0;
    int m_each = 0;
    int m_busy = 0;
    bool m_stop = false;
};

class Counter : public IReceiver {
public:
    IMessage* receive(const IMessage* m) override {
        ++count;
        last = m != nullptr ? static_cast<const Payload*>(m)->payload() : -1;
        return nullptr;
    }
    int count = 0;
    int last = -1;
};

void ReportAllocations(benchmark::State& state, std::uint64_t before, std::uint64_t posts) {
    state.counters["allocs_per_post"] =
        posts != 0 ? static_cast<double>(EngineAllocations() - before) / static_cast<double>(posts) : 0.0;
}

// Each iteration: the producers post one batch between them, and this thread takes it all.
template <typename TakeOne>
void RunBatches(benchmark::State& state, Producers& pool, int producers, TakeOne takeOne) {
    const int each = k_batch / producers;
    const std::uint64_t before = EngineAllocations();
    std::uint64_t posts = 0;
    for (auto _ : state) {
        pool.run(each);
        for (int i = 0; i < each * producers; ++i) {
            takeOne();
        }
        pool.waitIdle();
        posts += static_cast<std::uint64_t>(each * producers);
    }
    ReportAllocations(state, before, posts);
    state.SetItemsProcessed(static_cast<std::int64_t>(posts));
}

void Fervane_Throughput(benchmark::State& state) {
    const int producers = static_cast<int>(state.range(0));
    QueueFactory factory;
    IProcessor* queue = factory.newQueue(true, -1); // this thread owns and processes it
    Counter counter;
    const unsigned int id = factory.registerReceiver(queue->getID(), &counter);
    std::vector<IPoster*> posters;
    for (int i = 0; i < producers; ++i) {
        posters.push_back(factory.newPoster(id));
    }
    Producers pool(producers, [&](int p, int each) {
        const Payload m(0, 1);
        for (int i = 0; i < each; ++i) {
            posters[p]->post(&m);
        }
    });
    RunBatches(state, pool, producers, [&] { queue->process(); });
    for (IPoster* p : posters) {
        p->release();
    }
    factory.unregisterReceiver(id);
    queue->release();
}

struct Item {
    int value;
};

// (a) the standard library's lock and condition variable.
class StdQueue {
public:
    void push(std::unique_ptr<Item> item) {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_items.push_back(std::move(item));
        }
        m_cv.notify_one();
    }
    std::unique_ptr<Item> pop() {
        std::unique_lock<std::mutex> l(m_mutex);
        m_cv.wait(l, [this] { return !m_items.empty(); });
        std::unique_ptr<Item> item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::unique_ptr<Item>> m_items;
};

// (b) the least queue over our own lock and manual-reset event.
class MinimalQueue {
public:
    MinimalQueue() : m_notEmpty(true, false) {}
    void push(std::unique_ptr<Item> item) {
        zu::vor::osdep::ScopedLock locked(m_lock);
        m_items.push_back(std::move(item));
        m_notEmpty.set();
    }
    std::unique_ptr<Item> pop() {
        m_notEmpty.wait();
        zu::vor::osdep::ScopedLock locked(m_lock);
        std::unique_ptr<Item> item = std::move(m_items.front());
        m_items.pop_front();
        if (m_items.empty()) {
            m_notEmpty.reset();
        }
        return item;
    }

private:
    zu::vor::osdep::CriticalSection m_lock;
    zu::vor::osdep::Event m_notEmpty;
    std::deque<std::unique_ptr<Item>> m_items;
};

template <typename Q>
void Reference_Throughput(benchmark::State& state) {
    const int producers = static_cast<int>(state.range(0));
    Q queue;
    Producers pool(producers, [&](int, int each) {
        for (int i = 0; i < each; ++i) {
            queue.push(std::unique_ptr<Item>(new Item{i}));
        }
    });
    RunBatches(state, pool, producers, [&] { benchmark::DoNotOptimize(queue.pop()); });
}

void StdQueue_Throughput(benchmark::State& state) {
    Reference_Throughput<StdQueue>(state);
}
void MinimalQueue_Throughput(benchmark::State& state) {
    Reference_Throughput<MinimalQueue>(state);
}

#define ZU_MEDIANS Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime()
BENCHMARK(Fervane_Throughput)->Arg(1)->Arg(4)->ZU_MEDIANS;
BENCHMARK(MinimalQueue_Throughput)->Arg(1)->Arg(4)->ZU_MEDIANS;
BENCHMARK(StdQueue_Throughput)->Arg(1)->Arg(4)->ZU_MEDIANS;

// Answers every message with a new one, as a receiver that answers a sender does.
class Answerer : public IReceiver {
public:
    IMessage* receive(const IMessage*) override { return new Payload(0, 2); }
};

void Fervane_SendRoundTrip(benchmark::State& state) {
    QueueFactory factory;
    std::atomic<bool> stop{false};
    std::atomic<unsigned int> queueID{0};
    std::thread consumer([&] {
        IProcessor* queue = factory.newQueue(true, -1);
        queueID = queue->getID();
        while (!stop.load()) {
            queue->process(); // woken at the end by a last post
        }
        queue->release();
    });
    while (queueID.load() == 0) {
        std::this_thread::yield();
    }
    Answerer answerer;
    const unsigned int id = factory.registerReceiver(queueID.load(), &answerer);
    ISender* sender = factory.newSender(id);
    const Payload m(0, 1);
    for (auto _ : state) {
        MessagePtr answer(sender->send(&m));
        benchmark::DoNotOptimize(answer.get());
    }
    stop = true;
    IPoster* waker = factory.newPoster(id);
    waker->post(nullptr);
    waker->release();
    consumer.join();
    sender->release();
    factory.unregisterReceiver(id);
}

void CondVar_PingPong(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable cv;
    int turn = 0; // 1: request waiting, 2: answer waiting, -1: stop
    std::thread partner([&] {
        std::unique_lock<std::mutex> l(mutex);
        for (;;) {
            cv.wait(l, [&] { return turn == 1 || turn == -1; });
            if (turn == -1) {
                return;
            }
            turn = 2;
            cv.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> l(mutex);
        turn = 1;
        cv.notify_all();
        cv.wait(l, [&] { return turn == 2; });
    }
    {
        std::lock_guard<std::mutex> g(mutex);
        turn = -1;
    }
    cv.notify_all();
    partner.join();
}

// The floor that the kernel's semaphores set for any round trip: two auto-reset events.
void Event_PingPong(benchmark::State& state) {
    zu::vor::osdep::Event request(false, false), answer(false, false);
    std::atomic<bool> stop{false};
    std::thread partner([&] {
        for (;;) {
            request.wait();
            if (stop.load()) {
                return;
            }
            answer.set();
        }
    });
    for (auto _ : state) {
        request.set();
        answer.wait();
    }
    stop = true;
    request.set();
    partner.join();
}

BENCHMARK(Fervane_SendRoundTrip)->ZU_MEDIANS;
BENCHMARK(CondVar_PingPong)->ZU_MEDIANS;
BENCHMARK(Event_PingPong)->ZU_MEDIANS;

// One producer posts a batch through a replacing poster as fast as it can; the consumer
// delivers until it has seen the batch's last message. Items are posts; deliveries counts how
// many of them reached the receiver (at most one per queued entry).
void Fervane_ReplacingPoster(benchmark::State& state) {
    QueueFactory factory;
    IProcessor* queue = factory.newQueue(true, -1);
    Counter counter;
    const unsigned int id = factory.registerReceiver(queue->getID(), &counter);
    IPoster* poster = factory.newReplacingPoster(id);
    Producers pool(1, [&](int, int each) {
        for (int i = 0; i < each; ++i) {
            const Payload m(0, i);
            poster->post(&m);
        }
    });
    constexpr int k_posts = k_batch / 10;
    std::uint64_t posts = 0;
    int deliveries = 0;
    const std::uint64_t before = EngineAllocations();
    for (auto _ : state) {
        counter.last = -1;
        const int start = counter.count;
        pool.run(k_posts);
        while (counter.last != k_posts - 1) {
            queue->process();
        }
        pool.waitIdle();
        deliveries += counter.count - start;
        posts += k_posts;
    }
    ReportAllocations(state, before, posts);
    state.counters["deliveries_per_post"] =
        posts != 0 ? static_cast<double>(deliveries) / static_cast<double>(posts) : 0.0;
    state.SetItemsProcessed(static_cast<std::int64_t>(posts));
    poster->release();
    factory.unregisterReceiver(id);
    queue->release();
}

BENCHMARK(Fervane_ReplacingPoster)->ZU_MEDIANS;

} // namespace

BENCHMARK_MAIN();
