/*
 * Checks that the task holding the lock may take it again, and that other tasks stay out until the
 * last matching unlock. One test follows a blocked task through the unlocks; the other has four
 * tasks change plain integers under the lock and looks for overlaps and lost counts.
 */
#include "zu/vor/osdep/CriticalSection.h"

#include "zu/vor/osdep/SynchronisationTest.h"

#include "platform/vxworks/VxTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using zu::vor::osdep::CriticalSection;
using zu::vor::osdep::SynchronisationTestAccess;

namespace {

TEST(CriticalSection, HolderMayLockAgainAndOthersWaitForTheLastUnlock) {
    CriticalSection section;
    section.lock();
    section.lock();
    section.lock();

    std::atomic<bool> acquired{false};
    const TASK_ID other = vxsupport::spawn("tLocker", [&] {
        section.lock();
        acquired = true;
        section.unlock();
    });
    ASSERT_NE(TASK_ID_ERROR, other);
    const SEM_ID mutex = SynchronisationTestAccess::mutex(section);
    // The other task must be blocked before the unlocks begin, or acquired could be false merely
    // because it had not run yet.
    ASSERT_TRUE(vxsupport::waitersReach(mutex, 1));

    // Of three locks this loop undoes two, leaving 2 levels and then 1.
    for (int held = 2; held >= 1; --held) {
        section.unlock();
        // Still held by this task: the other one is still blocked.
        EXPECT_EQ(1, vxtest::semWaiters(mutex)) << held << " levels left";
        EXPECT_FALSE(acquired.load());
    }
    section.unlock();
    ASSERT_TRUE(vxsupport::ended(other));
    EXPECT_TRUE(acquired.load());

    // Free again for this task.
    section.lock();
    section.unlock();
}

TEST(CriticalSection, ExcludesOtherTasks) {
    CriticalSection section;
    constexpr int k_tasks = 4;
    constexpr int k_rounds = 2000;
    int counter = 0; // changed only under the lock
    int inside = 0;
    std::atomic<int> overlaps{0};
    std::vector<TASK_ID> tasks;
    for (int t = 0; t < k_tasks; ++t) {
        tasks.push_back(vxsupport::spawn("tCounter", [&] {
            for (int i = 0; i < k_rounds; ++i) {
                std::lock_guard<CriticalSection> outer(section);
                // A nested unlock that freed the section early would let another task in before
                // --inside, and this would count it.
                if (++inside != 1) {
                    ++overlaps;
                }
                {
                    std::lock_guard<CriticalSection> nested(section);
                    ++counter;
                }
                --inside;
            }
        }));
        ASSERT_NE(TASK_ID_ERROR, tasks.back());
    }
    for (TASK_ID id : tasks) {
        ASSERT_TRUE(vxsupport::ended(id));
    }
    EXPECT_EQ(0, overlaps.load());
    EXPECT_EQ(k_tasks * k_rounds, counter);
}

} // namespace
