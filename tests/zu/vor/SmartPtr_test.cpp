/*
 * Exercises one smart pointer template under two sets of policies: one shares a reference-counted
 * object, the other solely owns its pointee and deletes it. Both pointees expose what happened to
 * them as an integer, a reference count or a tally of destructor runs, which the tests read
 * between steps. Inner scopes make the pointers' destructors run before the last check reads that
 * number.
 */
#include "zu/vor/SmartPtr.h"

#include "zu/vor/RefCounted.h"

#include <gtest/gtest.h>

#include <type_traits>

using zu::vor::AddRefCopyPolicy;
using zu::vor::DeletingSPReleasePolicy;
using zu::vor::IRefCounted;
using zu::vor::NoncopyableSPCopyPolicy;
using zu::vor::PointerSPStoragePolicy;
using zu::vor::RefCountedReleasePolicy;
using zu::vor::SmartPtr;

namespace {

// Records the calls, so the count a holder has taken is visible.
class Counted : public IRefCounted {
public:
    void addRef() override { ++count; }
    void release() override { --count; }
    virtual ~Counted() = default;
    int count = 1; // the reference the first pointer adopts
};

using RefPtr = SmartPtr<Counted, AddRefCopyPolicy<Counted>, RefCountedReleasePolicy<Counted>,
                        PointerSPStoragePolicy<Counted>>;

struct Owned {
    explicit Owned(int& deletions) : deletions(deletions) {}
    ~Owned() { ++deletions; }
    // Refers to an integer of the test, so the tally can still be read after the object is gone.
    int& deletions;
};
using OwnerPtr = SmartPtr<Owned, NoncopyableSPCopyPolicy<Owned>, DeletingSPReleasePolicy<Owned>,
                          PointerSPStoragePolicy<Owned>>;

TEST(SmartPtr, CopiesOfACountedPointerTakeAndGiveUpReferences) {
    // Lives on the stack and outlives its pointers; release() just lowers the count, so reaching 0
    // destroys nothing.
    Counted object;
    {
        RefPtr first(&object);
        EXPECT_EQ(1, object.count); // adopted, not counted again
        {
            RefPtr copy(first);
            EXPECT_EQ(2, object.count);
            EXPECT_EQ(&object, copy.get());
            RefPtr assigned;
            assigned = copy;
            EXPECT_EQ(3, object.count);
            RefPtr& self = assigned; // a plain self-assignment is a compiler warning
            assigned = self;
            EXPECT_EQ(3, object.count);
        }
        EXPECT_EQ(1, object.count);
    }
    EXPECT_EQ(0, object.count);
}

TEST(SmartPtr, SurrenderResetAndEmptyPointers) {
    Counted object;
    RefPtr p(&object);
    Counted* taken = p.surrender();
    EXPECT_EQ(&object, taken);
    EXPECT_FALSE(p);
    EXPECT_EQ(1, object.count); // the reference went with the pointer

    // reset adopts as the constructor does: the count stays 1, and the empty reset then takes it
    // to 0.
    p.reset(taken);
    EXPECT_TRUE(p);
    p.reset();
    EXPECT_EQ(0, object.count);

    RefPtr empty;
    RefPtr copyOfEmpty(empty); // no call on a null pointee
    EXPECT_EQ(nullptr, copyOfEmpty.get());
}

TEST(SmartPtr, TheSingleOwnerDeletesOnceAndPassesOwnershipBySurrender) {
    int deletions = 0;
    {
        OwnerPtr owner(new Owned(deletions));
        OwnerPtr next(owner.surrender());
        EXPECT_FALSE(owner);
        EXPECT_EQ(&deletions, &next->deletions);
        // Replacing the pointee deletes the old one at once (0 to 1); the new one dies with other
        // at the end of the scope, making 2.
        next.reset(new Owned(deletions));
        EXPECT_EQ(1, deletions);
        OwnerPtr other;
        other.swap(next);
        EXPECT_FALSE(next);
    }
    EXPECT_EQ(2, deletions);
}

} // namespace
