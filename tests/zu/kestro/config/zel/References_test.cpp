// Reference and reference-list properties: the two passes of a list read, the fall-back to the
// plain call, one reference per wrapper and none left from the store's array, a fill pass that
// reports more than its capacity, null entries, and the failures with their locations.
#include "zu/kestro/config/zel/References.h"

#include "FakeZelObject.h"
#include "StoreFixture.h"
#include "zu/kestro/config/zel/Schema.h"

#include <string>
#include <vector>

namespace zel = zu::kestro::config::zel;

namespace {

const std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
const std::uint32_t kChildren = zel::property::k_NodeChildren;

using Calls = std::vector<std::string>;

// The log shows the form used and the capacity passed. A first pass that reports no entries ends
// the read, so just "fast 0" or "plain 0" appears and no fill pass follows.
TEST(ReferenceList, AnEmptyListMakesNoSecondCallAndLeavesTheVector) {
    zelfake::FakeObject parent(1);
    zelfake::FakeObject earlier(2);
    zel::ObjectVector vector;
    // An entry from before the call shows that the reader appends to the caller's vector and does
    // not clear it, even when the list is empty.
    vector.push_back(zel::Object(&earlier));
    parent.calls.clear();
    for (bool fast : {true, false}) {
        parent.offersFast = fast;
        parent.calls.clear();
        zel::GetReferenceArray(zel::ObjectHolder(&parent), zel::KstNodeID, kChildren, vector);
        EXPECT_EQ(fast ? Calls{"fast 0"} : Calls{"plain 0"}, parent.calls);
        ASSERT_EQ(1u, vector.size());
        EXPECT_EQ(zel::ToGuid(earlier.id), vector[0].getID());
    }
    // Asking the parent for its fast interface takes a reference. The count is back at the fake's
    // own 1 only if that reference and those of the temporary holders were given back.
    EXPECT_EQ(1, parent.refs) << "the fast interface was not released";
}

TEST(ReferenceList, EachWrapperHoldsOneReferenceAndTheArrayKeepsNone) {
    zelfake::FakeObject parent(1), a(0xA), b(0xB), c(0xC);
    // The order b, a, c differs from the order of the ids 0xA, 0xB, 0xC, so a reader that sorted
    // its result would be caught.
    parent.entries = {&b, &a, &c};
    for (bool fast : {true, false}) {
        parent.offersFast = fast;
        parent.calls.clear();
        {
            // The vector lives in an inner block so that its wrappers are destroyed before the
            // counts are checked again below.
            zel::ObjectVector vector;
            zel::GetReferenceArray(zel::ObjectHolder(&parent), zel::KstNodeID, kChildren, vector);
            const char* form = fast ? "fast" : "plain";
            // Two passes are expected: capacity 0 asks for the count, then capacity 3 fetches the
            // entries. Both must go through the same form.
            EXPECT_EQ((Calls{std::string(form) + " 0", std::string(form) + " 3"}), parent.calls);
            ASSERT_EQ(3u, vector.size());
            EXPECT_EQ(zel::ToGuid(b.id), vector[0].getID()) << "not in the store's order";
            EXPECT_EQ(zel::ToGuid(a.id), vector[1].getID());
            EXPECT_EQ(zel::ToGuid(c.id), vector[2].getID());
            // 2 is the fake's own reference plus the wrapper's. A reference left over from the
            // store's array would make it 3.
            EXPECT_EQ(2, a.refs);
            EXPECT_EQ(2, b.refs);
            EXPECT_EQ(2, c.refs);
        }
        EXPECT_EQ(1, a.refs);
        EXPECT_EQ(1, b.refs);
        EXPECT_EQ(1, c.refs);
        EXPECT_EQ(1, parent.refs);
    }
}

TEST(ReferenceList, ANullEntryIsRefusedAndNothingLeaks) {
    zelfake::FakeObject parent(1), a(0xA), c(0xC);
    // The null entry sits in the middle so that both sides are covered: a is already wrapped when
    // the read fails, while c is still just a pointer in the array whose reference has to be
    // released.
    parent.entries = {&a, nullptr, &c};
    zel::ObjectVector vector;
    try {
        zel::GetReferenceArray(zel::ObjectHolder(&parent), zel::KstNodeID, kChildren, vector);
        ADD_FAILURE() << "a null entry was taken";
    } catch (const zu::vor::exception::InvalidArgument& e) {
        // The refusal comes from making the wrapper, so the location is that of Object and not of
        // the list read.
        EXPECT_STREQ("zu/kestro/config/zel/Object", e.file);
    }
    // The read is not undone on failure: the vector keeps what was appended before the exception,
    // so a caller that catches it must not assume an unchanged vector.
    ASSERT_EQ(1u, vector.size()) << "the wrapper made before the null entry stays";
    EXPECT_EQ(2, a.refs);
    EXPECT_EQ(1, c.refs) << "the entry after the null one was not released";
    EXPECT_EQ(1, parent.refs);
}

TEST(SingleReference, AWrapperOnTheReferencedObjectOrNotFoundOrTheStoreFailure) {
    zelfake::FakeObject connection(1), monad(2);
    const zel::ObjectHolder holder(&connection);
    connection.reference = &monad;
    {
        // The wrapper is confined to this block, so the count after it shows whether it released
        // its reference: 2 inside, 1 outside.
        const zel::Object found = zel::_GetReference<zel::Object>(holder, zel::property::k_ConnectionMonad);
        EXPECT_EQ(zel::ToGuid(monad.id), found.getID());
        EXPECT_EQ(2, monad.refs) << "one reference for the wrapper, none left from the read";
    }
    EXPECT_EQ(1, monad.refs);

    // The store call succeeds but yields no object. That must surface as NotFound with its own
    // code, which lets callers tell an unset reference from a failing store.
    connection.reference = nullptr;
    try {
        zel::_GetReference<zel::Object>(holder, zel::property::k_ConnectionMonad);
        ADD_FAILURE() << "an empty reference was taken";
    } catch (const zel::ZELException&) {
        ADD_FAILURE() << "an empty reference is no store failure";
    } catch (const zu::vor::exception::NotFound& e) {
        EXPECT_EQ(static_cast<std::int32_t>(0x8ABC700Au), e.getErrorCode());
    }

    // The reference is set again while the status says failure, so the status has to decide. The
    // count of 1 at the end shows that the object offered alongside the failure was not kept.
    connection.reference = &monad;
    connection.status = kFail;
    try {
        zel::_GetReference<zel::Object>(holder, zel::property::k_ConnectionMonad);
        ADD_FAILURE() << "the failure was not reported";
    } catch (const zel::ZELException& e) {
        EXPECT_STREQ("A CzelException was encountered (0x80004005)", e.what());
        EXPECT_STREQ("zu/kestro/config/zel/_GetReference", e.file);
    }
    EXPECT_EQ(1, monad.refs);
}

// An empty list is a valid write with count 0. With two entries, the store receives the raw
// interface pointers in vector order, b before a.
TEST(ReferenceListWrite, AnEmptyVectorWritesCountZero) {
    zelfake::FakeObject parent(1), a(0xA), b(0xB);
    zel::_SetReferenceArray(zel::ObjectHolder(&parent), kChildren, zel::ObjectVector());
    EXPECT_TRUE(parent.written.empty());
    zel::ObjectVector two;
    two.push_back(zel::Object(&b));
    two.push_back(zel::Object(&a));
    zel::_SetReferenceArray(zel::ObjectHolder(&parent), kChildren, two);
    EXPECT_EQ((std::vector<IzelObject*>{&b, &a}), parent.written);
    // One reference is the fake's own and one belongs to the wrapper in the vector two; the
    // temporary pointer array only borrows the objects and must not add a third.
    EXPECT_EQ(2, a.refs) << "the array took references";
}

class ReferenceStore : public zelstore::StoreFixture {};

TEST_F(ReferenceStore, AWrittenListReadsBackInOrderThroughBothForms) {
    const zel::Object parent = make(zel::KstNodeID);
    zel::ObjectVector children;
    for (int i = 0; i < 3; ++i)
        children.push_back(make(zel::KstNodeID));
    zel::_SetReferenceArray(parent.getInterface(), kChildren, children);
    // Taken after the write, so the references held by the parent, the children and the store are
    // already in the baseline.
    const std::uint32_t before = c.liveReferences();
    for (bool fast : {true, false}) {
        // Refusing the fast interface in the second round forces the fall-back to the plain call
        // on the same stored list.
        c.refuseInterface(IID_IzelFastObject, !fast);
        // A fast call would fail here once the fast interface is refused.
        if (!fast)
            c.failCall("IzelFastObject::GetReferenceArray", 2, kFail, 0);
        zel::ObjectVector read;
        zel::GetReferenceArray(parent.getInterface(), zel::KstNodeID, kChildren, read);
        ASSERT_EQ(3u, read.size());
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(children[i].getID(), read[i].getID());
        // Just the three wrappers in read are new. The vector goes out of scope at the end of the
        // round, so the second round starts from the same baseline.
        EXPECT_EQ(before + 3, c.liveReferences());
    }
}

// Another client may add entries between the two passes; the fill pass then reports more than
// the capacity it was given, and no more than the capacity is read.
TEST_F(ReferenceStore, AFillPassOverItsCapacityReadsNoFurther) {
    const zel::Object parent = make(zel::KstNodeID);
    zel::ObjectVector children;
    for (int i = 0; i < 2; ++i)
        children.push_back(make(zel::KstNodeID));
    zel::_SetReferenceArray(parent.getInterface(), kChildren, children);
    // From here the fill pass reports more entries than it was given room for. The capacity is 2,
    // so a loop that trusted the reported count would run past the end of the array.
    c.fillOverCapacity(true);
    for (bool fast : {true, false}) {
        c.refuseInterface(IID_IzelFastObject, !fast);
        zel::ObjectVector read;
        zel::GetReferenceArray(parent.getInterface(), zel::KstNodeID, kChildren, read);
        EXPECT_EQ(2u, read.size());
    }
}

TEST_F(ReferenceStore, FailuresCarryTheTemplatesOwnLocation) {
    const zel::Object parent = make(zel::KstNodeID);
    zel::ObjectVector children;
    children.push_back(make(zel::KstNodeID));
    children.push_back(make(zel::KstNodeID));
    zel::_SetReferenceArray(parent.getInterface(), kChildren, children);
    const std::uint32_t before = c.liveReferences();

    // Both list forms make two calls to one method, so 0 fails the counting pass and 1 the filling
    // pass. The GetID row fails while a wrapper is being made, after the first GetID has
    // succeeded, so it carries Object's location.
    const zelstore::Failure cases[] = {
        {"IzelFastObject::GetReferenceArray", 0, "zu/kestro/config/zel/GetReferenceArray",
         [&] {
             // The vector is local to the lambda and is destroyed when the exception leaves it.
             // Wrappers made before the failure are thus gone by the time the live references are
             // counted.
             zel::ObjectVector v;
             zel::GetReferenceArray(parent.getInterface(), zel::KstNodeID, kChildren, v);
         }},
        {"IzelFastObject::GetReferenceArray", 1, "zu/kestro/config/zel/GetReferenceArray",
         [&] {
             zel::ObjectVector v;
             zel::GetReferenceArray(parent.getInterface(), zel::KstNodeID, kChildren, v);
         }},
        {"IzelObject::GetReferenceArray", 1, "zu/kestro/config/zel/GetReferenceArray",
         [&] {
             zel::ObjectVector v;
             // The overload without an interface id goes straight to the plain call, so this row
             // needs no refused fast interface.
             zel::GetReferenceArray(parent.getInterface(), kChildren, v);
         }},
        {"IzelObject::GetID", 1, "zu/kestro/config/zel/Object",
         [&] {
             zel::ObjectVector v;
             zel::GetReferenceArray(parent.getInterface(), zel::KstNodeID, kChildren, v);
             // Reached only if no exception was thrown, when the read has wrongly accepted an
             // entry whose ID could not be fetched.
             ADD_FAILURE() << "read " << v.size();
         }},
        {"IzelObject::SetReferenceArray", 0, "zu/kestro/config/zel/_SetReferenceArray",
         [&] { zel::_SetReferenceArray(parent.getInterface(), kChildren, children); }},
    };
    for (const zelstore::Failure& k : cases) {
        EXPECT_EQ(k.file, failedAt(k.method, k.skip, k.call)) << k.method;
        // The count is compared after each row, so a leak is reported with the method that caused
        // it and not just at the end.
        EXPECT_EQ(before, c.liveReferences()) << k.method << ": a reference of the array was left";
    }
}

} // namespace
