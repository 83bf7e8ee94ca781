/*
 * Checks a 32-bit counter whose steps return the value after the change, first on one thread at
 * the edge of the range and then with four threads stepping one shared counter.
 */
#include "zu/vor/osdep/AtomicInt32.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using zu::vor::osdep::AtomicInt32;

namespace {

TEST(AtomicInt32, StepsReturnTheNewValueAndWrap) {
    AtomicInt32 a(0x7FFFFFFF);
    EXPECT_EQ(-2147483647 - 1, a.increment());
    EXPECT_EQ(0x7FFFFFFF, a.decrement());
    a.set(1);
    EXPECT_FALSE(a.isGreaterThan(1));
    EXPECT_EQ(2, a.increment());
    EXPECT_TRUE(a.isGreaterThan(1));
    EXPECT_EQ(2, a.get());
}

TEST(AtomicInt32, ConcurrentStepsLoseNothingAndExactlyOneSeesZero) {
    const int threads = 4;
    const int rounds = 20000;
    // Each round steps up once and down twice, a net of -1, so 4 × 20000 rounds bring 80000 to 0
    // exactly at the last decrement.
    AtomicInt32 count(threads * rounds);
    std::atomic<int> zeros{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                count.increment();
                if (count.decrement() == 0) {
                    zeros.fetch_add(1);
                }
                if (count.decrement() == 0) {
                    zeros.fetch_add(1);
                }
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_EQ(0, count.get());
    EXPECT_EQ(1, zeros.load());
}

} // namespace
