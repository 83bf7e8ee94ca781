/*
 * Checks that the release which takes the count to zero deletes the object, under both counting
 * policies, and that the thread-safe one does so once when threads compete. A new object carries
 * no reference yet: its creator must call addRef before the first release.
 */
#include "zu/vor/RefCounted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using zu::vor::RefCountedImplementation;
using zu::vor::RefCountedInterface;
using zu::vor::RefCountedThreadSafePolicy;
using zu::vor::RefCountedThreadUnsafePolicy;

namespace {

class IProbe : public RefCountedInterface<IProbe> {
public:
    virtual int value() const = 0;
    virtual ~IProbe() = default;
};

// Counts its own destructions, so a test sees a delete that comes too early, too late or twice.
template <typename Policy>
class Probe : public RefCountedImplementation<IProbe, Policy> {
public:
    // The counter is held by reference and must outlive the probe. It is atomic because the last
    // release, and with it the destructor, may run on any of the threads.
    explicit Probe(std::atomic<int>& deletions) : deletions_(deletions) {}
    ~Probe() override { deletions_.fetch_add(1); }
    int value() const override { return 7; }

private:
    std::atomic<int>& deletions_;
};

template <typename Policy>
class RefCounted : public ::testing::Test {};
using Policies = ::testing::Types<RefCountedThreadUnsafePolicy, RefCountedThreadSafePolicy>;
TYPED_TEST_SUITE(RefCounted, Policies);

TYPED_TEST(RefCounted, TheReleaseThatReachesZeroDeletes) {
    std::atomic<int> deletions{0};
    IProbe* one = new Probe<TypeParam>(deletions);
    one->addRef();
    one->release();
    EXPECT_EQ(1, deletions.load());

    IProbe* two = new Probe<TypeParam>(deletions);
    two->addRef();
    two->addRef();
    two->release();
    EXPECT_EQ(1, deletions.load());
    // Uses the object between the two releases, when one reference must still keep it alive.
    EXPECT_EQ(7, two->value());
    two->release();
    EXPECT_EQ(2, deletions.load());
}

TEST(RefCountedThreadSafe, ConcurrentReferencesDeleteExactlyOnce) {
    constexpr int k_Threads = 4;
    constexpr int k_Rounds = 5000;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::atomic<int> deletions{0};
        std::atomic<bool> go{false};
        IProbe* shared = new Probe<RefCountedThreadSafePolicy>(deletions);
        shared->addRef(); // the test's own reference
        std::vector<std::thread> threads;
        for (int t = 0; t < k_Threads; ++t) {
            // Taken before the thread starts, so the object cannot die before the thread's first
            // addRef, even if the others have already finished.
            shared->addRef(); // handed to the thread, which gives it up last
            threads.emplace_back([&] {
                // Holds the threads back until all are created, so that their rounds overlap.
                while (!go.load()) {
                    std::this_thread::yield();
                }
                for (int i = 0; i < k_Rounds; ++i) {
                    shared->addRef();
                    shared->addRef();
                    shared->release();
                    shared->release();
                }
                shared->release();
            });
        }
        go.store(true);
        // Dropped while the threads are at work, so the last of the five outstanding references
        // may go on any thread.
        shared->release();
        for (std::thread& t : threads) {
            t.join();
        }
        // The joins come first: only then has every release happened and the count is final.
        ASSERT_EQ(1, deletions.load()) << "attempt " << attempt;
    }
}

} // namespace
