// The storage service stand-in as its clients see it: pending writes, commits, batches, the
// lock between clients, the image on disk and what survives a crash.
#include "zelStoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using zelsupport::Held;
using zelsupport::id;
using zelsupport::Recorder;
using zeltest::Kind;
using zeltest::Value;

namespace {

// The tests work the store from two sides: through the interface pointers a client holds, and
// through the zeltest controls, which reset it, inject failures, script batches and read stored
// values. The fixture starts each test with the store reset and the image, seed and temporary file
// unlinked, and ends it by checking that no reference or returned text is left. Where visibility
// matters, a second client is made next to the first. Observer calls are collected as text lines
// in a Recorder and compared after waitDelivered. Tests of the disk image close the store with
// c.reset() before reopening it, and the last two fork a child process.
const ZELGUID kClassA = zeltest::guid(0xA0000001);
const ZELGUID kClassB = zeltest::guid(0xB0000002);
// The tests write these four as u32, string, reference array and single reference, in that order.
// The kind matters, because a getter of another kind fails with ZEL_E_WRONGKIND.
const std::uint32_t kNumber = 0x58C0000D;
const std::uint32_t kName = 0xB8C00009;
const std::uint32_t kChildren = 0xEEC00008;
const std::uint32_t kParent = 0x20C00007;

// A file that cannot be opened gives the same empty string as an empty file, so tests that care
// whether a file is there use exists() instead.
std::string readAll(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buf[4096];
    std::size_t n;
    // The last block is usually shorter than the buffer, so only the n bytes read are appended; a
    // count of 0 ends the loop.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

// Replaces the whole file, but does not create its folder. The helper returns void because
// ASSERT_NE needs that; a failed assertion leaves only this helper, and the calling test runs on.
void writeAll(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// True for a folder as well as a file.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The controls are one shared object, not one per test, so state would leak from test to test
// without the resets in SetUp and TearDown.
class ZelStore : public ::testing::Test {
protected:
    zeltest::Controls& c = zeltest::controls();
    ZEL_GET_CONFIGURATION_EX_FUNC getEx =
        zelsupport::entry<ZEL_GET_CONFIGURATION_EX_FUNC>("zelGetConfigurationEx");
    ZEL_INITIALIZE_FUNC init = zelsupport::entry<ZEL_INITIALIZE_FUNC>("zelInitialize");
    ZEL_FINALIZE_FUNC fini = zelsupport::entry<ZEL_FINALIZE_FUNC>("zelFinalize");
    ZEL_FREE_FUNC zfree = zelsupport::entry<ZEL_FREE_FUNC>("zelFree");
    // The first field carries the structure's own size. The tests pass this one request to each
    // successful and failing getEx call that needs one.
    ZELCONFIGREQUEST request{sizeof(ZELCONFIGREQUEST), 0, nullptr, 0, {}, nullptr, {}};

    void SetUp() override {
        // The reset comes first because it closes the store; only then are the files on disk
        // removed.
        c.reset();
        ::unlink(c.storePath().c_str());
        ::unlink(c.seedPath().c_str());
        ::unlink((c.storePath() + ".tmp").c_str());
    }
    void TearDown() override {
        // Held locals of the test body are already destroyed here, so a count above zero means a
        // raw pointer was not released or a text was not passed to zfree.
        c.reset();
        EXPECT_EQ(0u, c.liveReferences());
        EXPECT_EQ(0u, c.unfreedTexts());
    }

    // The caller owns the returned reference and wraps it in Held. The check is EXPECT because
    // ASSERT cannot be used in a function that returns a value; on failure the result may be null.
    IzelStorage* client() {
        IzelStorage* s = nullptr;
        EXPECT_EQ(0, getEx(&request, &s));
        return s;
    }
    ZELGUID clientId(IzelStorage* s) {
        Held<IzelConfiguration3> c3;
        EXPECT_EQ(0, s->QueryInterface(IID_IzelConfiguration3, reinterpret_cast<void**>(c3.out())));
        ZELGUID g{};
        EXPECT_EQ(0, c3->GetClientID(&g));
        return g;
    }
    // Only the GUID outlives the call, since the handle is released on return. The new object
    // stays pending in client s, so other clients find it only after s commits.
    ZELGUID create(IzelStorage* s, const ZELGUID& cls) {
        Held<IzelObject> o;
        EXPECT_EQ(0, s->CreateInstance(cls, 1, o.out()));
        ZELGUID g{};
        EXPECT_EQ(0, o->GetID(&g));
        return g;
    }
    // Returns the first status that is not 0, so a missing object and a failing read both reach
    // the test through one value. When the lookup fails, *v is left as it was.
    ZELSTATUS number(IzelStorage* s, const ZELGUID& g, std::uint32_t* v) {
        Held<IzelObject> o;
        const ZELSTATUS st = s->GetObject(g, o.out());
        if (st != 0)
            return st;
        return o->GetU32(kNumber, v);
    }
    void setNumber(IzelStorage* s, const ZELGUID& g, std::uint32_t v) {
        Held<IzelObject> o;
        ASSERT_EQ(0, s->GetObject(g, o.out()));
        ASSERT_EQ(0, o->SetU32(kNumber, v));
    }
    // Copies the text before freeing it, because the caller owns what GetString returns. A null
    // text reads as empty.
    std::string text(IzelObject* o, std::uint32_t prop) {
        char16_t* t = nullptr;
        EXPECT_EQ(0, o->GetString(prop, &t));
        std::u16string s = t ? std::u16string(t) : std::u16string();
        zfree(t);
        // Each UTF-16 unit is narrowed to one char, so this suits ASCII only; the test with
        // surrogates compares u16strings directly.
        return std::string(s.begin(), s.end());
    }
};

TEST_F(ZelStore, PendingWritesAreSeenByTheirClientOnlyAndDiscardedAtRelease) {
    Held<IzelStorage> a(client());
    ZELGUID bId;
    Held<IzelStorage> b(c.newClient(&bId));
    const ZELGUID x = create(a.get(), kClassA);
    setNumber(a.get(), x, 5);

    std::uint32_t v = 0;
    EXPECT_EQ(0, number(a.get(), x, &v));
    EXPECT_EQ(5u, v);
    EXPECT_EQ(ZEL_E_NOOBJECT, number(b.get(), x, &v));

    ASSERT_EQ(0, a->Commit(0, nullptr));
    EXPECT_EQ(0, number(b.get(), x, &v));
    EXPECT_EQ(5u, v);

    // The object is now committed with 5, so this checks the harder case: a pending overwrite of a
    // value both clients can read.
    setNumber(b.get(), x, 9);
    EXPECT_EQ(0, number(a.get(), x, &v));
    EXPECT_EQ(5u, v) << "another client's pending write shows";
    b.reset();
    Held<IzelStorage> again(client());
    EXPECT_EQ(0, number(again.get(), x, &v));
    EXPECT_EQ(5u, v) << "a released client's write survived";
    Value stored;
    // Reads the value through the controls rather than a client, so no client's pending state can
    // hide what was stored.
    ASSERT_TRUE(c.property(x, kNumber, &stored));
    EXPECT_EQ(5u, stored.u32);
}

TEST_F(ZelStore, EveryKindRoundTripsAndAReopenGivesTheLastCommit) {
    // D800 and DFFF form a valid surrogate pair, and DC00 after them stands alone, so the text is
    // not valid UTF-16. Reading it back equal shows that the code units are kept as they are.
    const std::u16string odd = std::u16string(u"a\xD800") + u"\xDFFF" + u"\xDC00";
    ZELGUID x, y;
    {
        // The inner scope releases every handle before the store is closed, so the second half can
        // only see what the commit stored.
        Held<IzelStorage> s(client());
        x = create(s.get(), kClassA);
        y = create(s.get(), kClassB);
        Held<IzelObject> o, other;
        ASSERT_EQ(0, s->GetObject(x, o.out()));
        ASSERT_EQ(0, s->GetObject(y, other.out()));
        const char16_t* texts[] = {u"", odd.c_str()};
        // The leading zero byte shows that a blob's length comes from its count and not from a
        // terminator.
        const std::uint8_t bytes[] = {0, 1, 0xFE};
        // The list runs against creation order and includes the object itself, so the reopened
        // store has to keep both the order and a reference cycle.
        IzelObject* list[] = {other.get(), o.get()};
        EXPECT_EQ(0, o->SetI32(0x5AC0000F, -7));
        EXPECT_EQ(0, o->SetU32(kNumber, 0xFFFFFFFF));
        // 0.1 has no exact binary form, so the plain equality after reopening holds only if the
        // double comes back without rounding.
        EXPECT_EQ(0, o->SetF64(0x68C00017, 0.1));
        EXPECT_EQ(0, o->SetString(kName, odd.c_str()));
        EXPECT_EQ(0, o->SetString(0xB8C00006, u""));
        EXPECT_EQ(0, o->SetStringArray(0xE2C08007, 2, texts));
        EXPECT_EQ(0, o->SetReference(kParent, other.get()));
        EXPECT_EQ(0, o->SetReferenceArray(kChildren, 2, list));
        Held<IzelBlob> blob;
        ASSERT_EQ(0, o->GetBlob(0xE2C0000A, blob.out()));
        EXPECT_EQ(0, blob->SetBytes(3, bytes));
        ASSERT_EQ(0, s->Commit(0, nullptr));
    }
    c.reset(); // closes the store
    Held<IzelStorage> s(client());
    Held<IzelObject> o;
    ASSERT_EQ(0, s->GetObject(x, o.out()));
    std::int32_t i = 0;
    std::uint32_t u = 0;
    double d = 0;
    ZELGUID cls{};
    EXPECT_EQ(0, o->GetI32(0x5AC0000F, &i));
    EXPECT_EQ(-7, i);
    EXPECT_EQ(0, o->GetU32(kNumber, &u));
    EXPECT_EQ(0xFFFFFFFFu, u);
    EXPECT_EQ(0, o->GetF64(0x68C00017, &d));
    EXPECT_EQ(0.1, d);
    // The class passed to CreateInstance reads back as an ordinary GUID property.
    EXPECT_EQ(0, o->GetGuid(ZEL_PROP_CLASSID, &cls));
    EXPECT_TRUE(cls == kClassA);
    char16_t* t = nullptr;
    ASSERT_EQ(0, o->GetString(kName, &t));
    EXPECT_EQ(odd, std::u16string(t));
    zfree(t);
    EXPECT_EQ("", text(o.get(), 0xB8C00006));

    std::uint32_t n = 0;
    // Arrays are read in two calls: capacity 0 with a null buffer gives the count, then a second
    // call fills a buffer of that size.
    ASSERT_EQ(0, o->GetStringArray(0xE2C08007, 0, nullptr, &n));
    ASSERT_EQ(2u, n);
    char16_t* got[2] = {};
    ASSERT_EQ(0, o->GetStringArray(0xE2C08007, 2, got, &n));
    EXPECT_EQ(std::u16string(), std::u16string(got[0]));
    EXPECT_EQ(odd, std::u16string(got[1]));
    // Each text in the array is a separate allocation and is freed on its own.
    zfree(got[0]);
    zfree(got[1]);

    Held<IzelObject> parent;
    ASSERT_EQ(0, o->GetReference(kParent, parent.out()));
    ZELGUID g{};
    ASSERT_TRUE(parent);
    EXPECT_EQ(0, parent->GetID(&g));
    EXPECT_TRUE(g == y);
    IzelObject* kids[2] = {};
    ASSERT_EQ(0, o->GetReferenceArray(kChildren, 2, kids, &n));
    ASSERT_EQ(2u, n);
    EXPECT_EQ(0, kids[0]->GetID(&g));
    EXPECT_TRUE(g == y);
    EXPECT_EQ(0, kids[1]->GetID(&g));
    EXPECT_TRUE(g == x);
    // The array call hands out one reference per entry into raw pointers, so each is released by
    // hand; TearDown would count them otherwise.
    kids[0]->Release();
    kids[1]->Release();

    Held<IzelBlob> blob;
    ASSERT_EQ(0, o->GetBlob(0xE2C0000A, blob.out()));
    std::uint8_t back[8] = {};
    ASSERT_EQ(0, blob->GetBytes(0, nullptr, &n));
    EXPECT_EQ(3u, n);
    // The buffer has room for 8 but n comes back as 3: the call reports the stored length, not the
    // capacity.
    ASSERT_EQ(0, blob->GetBytes(8, back, &n));
    ASSERT_EQ(3u, n);
    EXPECT_EQ(0xFE, back[2]);
}

TEST_F(ZelStore, UnwrittenPropertiesReadEmptyAndAnotherKindFails) {
    Held<IzelStorage> s(client());
    Held<IzelObject> o;
    ASSERT_EQ(0, s->CreateInstance(kClassA, 1, o.out()));
    // The outputs start at values other than zero (1 here, 9 for the count below), so a zero
    // afterwards proves the call wrote it.
    std::uint32_t u = 1;
    EXPECT_EQ(0, o->GetU32(kNumber, &u));
    EXPECT_EQ(0u, u);
    EXPECT_EQ("", text(o.get(), kName));
    std::uint32_t n = 9;
    EXPECT_EQ(0, o->GetReferenceArray(kChildren, 0, nullptr, &n));
    EXPECT_EQ(0u, n);
    Held<IzelObject> none;
    EXPECT_EQ(0, o->GetReference(kParent, none.out()));
    EXPECT_FALSE(none);

    // Until this write the property had no value to conflict with; now it holds a u32, and even
    // the signed getter of the same width is refused.
    ASSERT_EQ(0, o->SetU32(kNumber, 3));
    std::int32_t i;
    double d;
    char16_t* t = nullptr;
    EXPECT_EQ(ZEL_E_WRONGKIND, o->GetI32(kNumber, &i));
    EXPECT_EQ(ZEL_E_WRONGKIND, o->GetF64(kNumber, &d));
    EXPECT_EQ(ZEL_E_WRONGKIND, o->GetString(kNumber, &t));
    EXPECT_EQ(nullptr, t);
    Held<IzelBlob> blob;
    EXPECT_EQ(ZEL_E_WRONGKIND, o->GetBlob(kNumber, blob.out()));
}

TEST_F(ZelStore, QueriesListOneClassInCreationOrderAndRemovedObjectsDropOut) {
    Held<IzelStorage> s(client());
    const ZELGUID a1 = create(s.get(), kClassA);
    const ZELGUID b1 = create(s.get(), kClassB);
    const ZELGUID a2 = create(s.get(), kClassA);
    const ZELGUID a3 = create(s.get(), kClassA);
    Held<IzelObject> holder, child;
    ASSERT_EQ(0, s->GetObject(b1, holder.out()));
    ASSERT_EQ(0, s->GetObject(a2, child.out()));
    // b1 points at a2 through both a list and a single reference, so removing a2 later tests both
    // forms.
    IzelObject* list[] = {child.get()};
    ASSERT_EQ(0, holder->SetReferenceArray(kChildren, 1, list));
    ASSERT_EQ(0, holder->SetReference(kParent, child.get()));
    ASSERT_EQ(0, s->Commit(0, nullptr));

    // Runs a fresh query through s on each call, so it shows that client's pending changes too.
    auto listed = [&](const ZELGUID& cls) {
        Held<IzelQuery> q;
        Held<IzelEnumID> e;
        EXPECT_EQ(0, s->CreateObjectQuery(cls, 1, 0, q.out()));
        EXPECT_EQ(0, s->EnumObjects(q.get(), e.out()));
        std::vector<ZELGUID> out;
        ZELGUID g;
        std::uint32_t fetched = 0;
        // Fetches one GUID at a time and stops unless the status is 0 and an entry really came
        // back.
        while (e->Next(1, &g, &fetched) == 0 && fetched == 1)
            out.push_back(g);
        return out;
    };
    EXPECT_EQ((std::vector<ZELGUID>{a1, a2, a3}), listed(kClassA));
    EXPECT_EQ((std::vector<ZELGUID>{b1}), listed(kClassB));

    ASSERT_EQ(0, s->RemoveObject(a2, nullptr));
    EXPECT_EQ((std::vector<ZELGUID>{a1, a3}), listed(kClassA)) << "pending removal shows to its client";
    std::uint32_t n = 9;
    // Nobody edited the holder, yet its list is now empty and its single reference null:
    // references to a removed object drop out when they are read, even before the commit.
    EXPECT_EQ(0, holder->GetReferenceArray(kChildren, 0, nullptr, &n));
    EXPECT_EQ(0u, n);
    Held<IzelObject> ref;
    EXPECT_EQ(0, holder->GetReference(kParent, ref.out()));
    EXPECT_FALSE(ref);
    ASSERT_EQ(0, s->Commit(0, nullptr));
    EXPECT_FALSE(c.objectExists(a2));
    // Without a class filter the remaining objects keep their creation order across classes: a1,
    // b1, a3.
    EXPECT_EQ((std::vector<ZELGUID>{a1, b1, a3}), c.objects());
}

TEST_F(ZelStore, EachCommitIsOneBatchInOrderWithTheCommittersGuid) {
    Held<IzelStorage> a(client());
    ZELGUID bId;
    Held<IzelStorage> b(c.newClient(&bId));
    Recorder rec;
    // Registered by client a, the observer still hears b's commits. It also hears about y, which
    // is of kClassB, so the class given here does not narrow the calls.
    ASSERT_EQ(0, a->AddObserver(11, kClassA, &rec));
    // The Recorder starts with one reference of its own and AddObserver takes a second; removal
    // brings the count back to 1.
    EXPECT_EQ(2u, rec.refs.load());

    const ZELGUID x = create(b.get(), kClassA);
    const ZELGUID y = create(b.get(), kClassB);
    const ZELGUID gone = create(b.get(), kClassA);
    ASSERT_EQ(0, b->RemoveObject(gone, nullptr)); // made and removed before the commit: unseen
    ASSERT_EQ(0, b->Commit(0, nullptr));
    setNumber(b.get(), x, 1);
    {
        Held<IzelObject> o;
        ASSERT_EQ(0, b->GetObject(x, o.out()));
        ASSERT_EQ(0, o->SetString(kName, u"n"));
    }
    ASSERT_EQ(0, b->RemoveObject(y, nullptr));
    ASSERT_EQ(0, b->Commit(0, nullptr));
    // This client has nothing pending, yet its commit still sends a begin and end pair under its
    // own GUID.
    ASSERT_EQ(0, a->Commit(0, nullptr));
    // A commit can return before its observers have been called, so the lines are complete only
    // after this wait.
    ASSERT_TRUE(c.waitDelivered(20000));

    const std::string B = id(bId), A = id(clientId(a.get()));
    // In the second batch the removal of y is told before the change of x, though x was written
    // first. The two writes to x are merged into one line that lists both properties.
    const std::vector<std::string> expected = {
        "begin3 " + B, "added " + id(x),    "added " + id(y),   "end3 " + B,
        "begin3 " + B, "removing " + id(y), "removed " + id(y), "committed " + id(x) + " 58C0000D B8C00009",
        "end3 " + B,   "begin3 " + A,       "end3 " + A,
    };
    EXPECT_EQ(expected, rec.take());
    EXPECT_NE(A, B);
    ASSERT_EQ(0, a->RemoveObserver(&rec));
    EXPECT_EQ(1u, rec.refs.load());
    EXPECT_EQ(ZEL_E_INVALIDARG, a->RemoveObserver(&rec));
}

TEST_F(ZelStore, AThrowingObserverNeitherStopsItsBatchNorTheNext) {
    Held<IzelStorage> s(client());
    Recorder rec;
    rec.throwOnAdded = true;
    ASSERT_EQ(0, s->AddObserver(11, kClassA, &rec));
    create(s.get(), kClassA);
    ASSERT_EQ(0, s->Commit(0, nullptr));
    ASSERT_EQ(0, s->Commit(0, nullptr));
    ASSERT_TRUE(c.waitDelivered(20000));
    // Two batches give two begin and two end lines. That already makes 4, so the added call that
    // threw left no line and the calls after it still came.
    EXPECT_EQ(4u, rec.take().size());
    ASSERT_EQ(0, s->RemoveObserver(&rec));
}

TEST_F(ZelStore, RemoveObserverGivesItsReferenceBackAfterTheBatchInFlight) {
    Held<IzelStorage> s(client());
    Recorder rec;
    // Set before the observer is registered, so no other thread can be reading it yet.
    rec.hold = true;
    ASSERT_EQ(0, s->AddObserver(11, kClassA, &rec));
    // This returns while the observer is still held up, which shows that delivery does not run
    // inside the committing call.
    ASSERT_EQ(0, s->Commit(0, nullptr));
    // The removal blocks until the batch is over, so it needs its own thread; on this one, hold
    // could never be cleared.
    std::thread remover([&] { EXPECT_EQ(0, s->RemoveObserver(&rec)); });
    // Give the removal a chance to overtake the batch; it must wait for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        // The flag changes under the mutex that goes with rec.cv, so the waiting callback cannot
        // miss the change between its test and its wait.
        std::lock_guard<std::mutex> lock(rec.m);
        rec.hold = false;
    }
    rec.cv.notify_all();
    remover.join();
    EXPECT_FALSE(rec.releasedInBatch.load());
    EXPECT_EQ(1u, rec.refs.load());
}

TEST_F(ZelStore, TheLockIsHeldByOneClientAtATime) {
    Held<IzelStorage> a(client());
    Held<IzelStorage> b(c.newClient(nullptr));
    Held<IzelSynchronizedConfiguration> la, lb;
    ASSERT_EQ(0, a->QueryInterface(IID_IzelSynchronizedConfiguration, reinterpret_cast<void**>(la.out())));
    ASSERT_EQ(0, b->QueryInterface(IID_IzelSynchronizedConfiguration, reinterpret_cast<void**>(lb.out())));
    // A refusal is not an error: the status is 0 either way and only this flag tells whether the
    // lock was granted.
    bool granted = false;
    EXPECT_EQ(0, la->CanClientTransact(&granted));
    EXPECT_TRUE(granted);
    EXPECT_EQ(0, lb->CanClientTransact(&granted));
    EXPECT_FALSE(granted);
    EXPECT_EQ(0, la->ClientTransactionComplete());
    EXPECT_EQ(0, lb->CanClientTransact(&granted));
    EXPECT_TRUE(granted);
    // The queried interface holds a reference of its own, so both lb and b must go before the
    // client is released and its lock with it.
    lb.reset();
    b.reset(); // the holder's release gives the lock back
    EXPECT_EQ(0, la->CanClientTransact(&granted));
    EXPECT_TRUE(granted);

    // Client a already holds the lock, yet its next two requests are refused; the third is granted
    // again.
    c.refuseLock(2);
    EXPECT_EQ(0, la->CanClientTransact(&granted));
    EXPECT_FALSE(granted);
    EXPECT_EQ(0, la->CanClientTransact(&granted));
    EXPECT_FALSE(granted);
    EXPECT_EQ(0, la->CanClientTransact(&granted));
    EXPECT_TRUE(granted);
}

TEST_F(ZelStore, ControlsInjectFailuresAndOddAnswers) {
    Held<IzelStorage> s(client());
    const ZELGUID x = create(s.get(), kClassA);
    // With 2 and 1 the first GetU32 passes, the second and third fail, and the fourth passes
    // again.
    c.failCall("IzelObject::GetU32", 2, ZEL_E_FAIL, 1);
    std::uint32_t v;
    EXPECT_EQ(0, number(s.get(), x, &v));
    EXPECT_EQ(ZEL_E_FAIL, number(s.get(), x, &v));
    EXPECT_EQ(ZEL_E_FAIL, number(s.get(), x, &v));
    EXPECT_EQ(0, number(s.get(), x, &v));

    struct Answer {
        zeltest::Answer answer;
        ZELSTATUS status;
        ZELSTATUS expected;
    } answers[] = {
        {zeltest::Answer::Status, ZEL_E_NOCONFIGURATION, ZEL_E_NOCONFIGURATION},
        {zeltest::Answer::Status, ZEL_E_FAIL, ZEL_E_FAIL},
        {zeltest::Answer::NoInterface, 0, 0},
    };
    for (const Answer& a : answers) {
        c.configurationAnswer(a.answer, a.status);
        // A pointer that is not null goes in, so the null afterwards shows that the call clears
        // its output on failure.
        IzelStorage* out = reinterpret_cast<IzelStorage*>(1);
        EXPECT_EQ(a.expected, getEx(&request, &out));
        EXPECT_EQ(nullptr, out);
    }
    c.configurationAnswer(zeltest::Answer::Normal, 0);
    EXPECT_EQ(ZEL_E_POINTER, getEx(nullptr, nullptr));

    for (const ZELGUID* iid : {&IID_IzelSynchronizedConfiguration, &IID_IzelConfiguration3}) {
        c.refuseInterface(*iid, true);
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(ZEL_E_NOINTERFACE, s->QueryInterface(*iid, &p));
        EXPECT_EQ(nullptr, p);
        // Each refusal is lifted before the next interface is tried, so the result belongs to that
        // interface alone.
        c.refuseInterface(*iid, false);
    }
    Held<IzelObject> o;
    ASSERT_EQ(0, s->GetObject(x, o.out()));
    Held<IzelFastObject> fast;
    EXPECT_EQ(0, o->QueryInterface(IID_IzelFastObject, reinterpret_cast<void**>(fast.out())));
    c.refuseInterface(IID_IzelFastObject, true);
    EXPECT_EQ(ZEL_E_NOINTERFACE, o->QueryInterface(IID_IzelFastObject, reinterpret_cast<void**>(fast.out())));

    IzelObject* list[] = {o.get(), o.get()};
    ASSERT_EQ(0, o->SetReferenceArray(kChildren, 2, list));
    // The call now succeeds and reports 2 entries although there is room for 1. A reader that
    // walks n entries would run past the array, so only got[0] is touched.
    c.fillOverCapacity(true);
    IzelObject* got[1] = {};
    std::uint32_t n = 0;
    EXPECT_EQ(0, o->GetReferenceArray(kChildren, 1, got, &n));
    EXPECT_EQ(2u, n);
    got[0]->Release();
    // An odd answer rather than a failure: GetBlob returns 0 with a null blob, so a status check
    // alone is not enough for callers.
    c.blobMissing(true);
    Held<IzelBlob> blob;
    EXPECT_EQ(0, o->GetBlob(0xE2C0000A, blob.out()));
    EXPECT_FALSE(blob);
}

TEST_F(ZelStore, TheStoreClosesAtTheLastFinalizeAndDiscardsWhatWasNotCommitted) {
    // A finalize with no initialize before it fails. After that the two are counted: two calls of
    // init need two of fini, and the first fini leaves the store open.
    EXPECT_EQ(ZEL_E_FAIL, fini());
    EXPECT_EQ(0, init(0));
    EXPECT_EQ(0, init(0));
    Held<IzelStorage> s(client());
    ASSERT_TRUE(c.storeOpen());
    const ZELGUID x = create(s.get(), kClassA);
    EXPECT_EQ(0, fini());
    EXPECT_TRUE(c.storeOpen());
    EXPECT_EQ(0, fini());
    EXPECT_FALSE(c.storeOpen());
    // The client pointer is still held, but its store has closed, so it can no longer commit and
    // its pending object is gone.
    EXPECT_EQ(ZEL_E_FOREIGN, s->Commit(0, nullptr));
    EXPECT_FALSE(c.objectExists(x));
}

TEST_F(ZelStore, TheEntryPointsNobodyCallsAnswerNotImplemented) {
    auto toText = zelsupport::entry<ZEL_U32_TO_STRING_FUNC>("zelU32ToString");
    auto guidText = zelsupport::entry<ZEL_GUID_TO_STRING_FUNC>("zelGuidToString");
    auto guidParse = zelsupport::entry<ZEL_GUID_FROM_STRING_FUNC>("zelGuidFromString");
    auto other = zelsupport::entry<ZEL_GET_CONFIGURATION_FUNC>("zelGetConfiguration");
    char16_t* t = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(ZEL_E_NOTIMPL, toText(1, &t));
    EXPECT_EQ(nullptr, t);
    const ZELGUID g = zeltest::guid(0xABCDEF01);
    t = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(ZEL_E_NOTIMPL, guidText(&g, &t));
    EXPECT_EQ(nullptr, t);
    ZELGUID back = g;
    EXPECT_EQ(ZEL_E_NOTIMPL, guidParse(u"{ABCDEF01-1111-2222-3344-5566778899AA}", &back));
    IzelStorage* s = reinterpret_cast<IzelStorage*>(1);
    EXPECT_EQ(ZEL_E_NOTIMPL, other(&request, &s));
    EXPECT_EQ(nullptr, s);
    // Freeing null must be accepted; text() depends on it when a getter returned no text.
    zfree(nullptr);
}

TEST_F(ZelStore, AScriptedBatchReachesEveryObserverInItsOrder) {
    Held<IzelStorage> a(client());
    Held<IzelStorage> b(c.newClient(nullptr));
    Recorder ra, rb;
    ASSERT_EQ(0, a->AddObserver(11, kClassA, &ra));
    ASSERT_EQ(0, b->AddObserver(11, kClassA, &rb));
    const ZELGUID t = zeltest::guid(0x7777);
    const ZELGUID x = zeltest::guid(0x1234);
    ASSERT_EQ(0, c.makeObject(x, kClassA));
    // The steps go out exactly as listed, even in orders a real commit does not give, such as
    // removed before removing. Property ids print as eight hex digits, so 0x11 becomes 00000011.
    c.deliverBatch({{zeltest::Step::Begin3, t, {}},
                    {zeltest::Step::Committed, x, {0x11, 0x22}},
                    {zeltest::Step::Added, x, {}},
                    {zeltest::Step::Removed, x, {}},
                    {zeltest::Step::Removing, x, {}},
                    {zeltest::Step::End3, t, {}}});
    ASSERT_TRUE(c.waitDelivered(20000));
    const std::vector<std::string> expected = {
        "begin3 " + id(t),   "committed " + id(x) + " 00000011 00000022",
        "added " + id(x),    "removed " + id(x),
        "removing " + id(x), "end3 " + id(t),
    };
    EXPECT_EQ(expected, ra.take());
    EXPECT_EQ(expected, rb.take());
    b.reset(); // its observer goes with it
    // Releasing the client gives back the observer's reference without a RemoveObserver call.
    EXPECT_EQ(1u, rb.refs.load());
    ASSERT_EQ(0, a->RemoveObserver(&ra));
}

// ---- the image on disk -----------------------------------------------------------------------

TEST_F(ZelStore, ACommitThatCannotWriteKeepsTheOldImageAndThePendingChanges) {
    Held<IzelStorage> s(client());
    const ZELGUID x = create(s.get(), kClassA);
    ASSERT_EQ(0, s->Commit(0, nullptr));
    const std::string before = readAll(c.storePath());
    setNumber(s.get(), x, 4);
    // The rename over the image fails while the image's name is taken by a folder.
    ASSERT_EQ(0, ::rename(c.storePath().c_str(), (c.storePath() + ".keep").c_str()));
    ASSERT_EQ(0, ::mkdir(c.storePath().c_str(), 0755));
    // The folder now has to be emptied before it can be removed, hence the unlink ahead of rmdir
    // in the clean-up below.
    writeAll(c.storePath() + "/x", "x");
    EXPECT_EQ(ZEL_E_STORE, s->Commit(0, nullptr));
    EXPECT_FALSE(exists(c.storePath() + ".tmp"));
    ::unlink((c.storePath() + "/x").c_str());
    ::rmdir(c.storePath().c_str());
    ASSERT_EQ(0, ::rename((c.storePath() + ".keep").c_str(), c.storePath().c_str()));
    EXPECT_EQ(before, readAll(c.storePath()));
    std::uint32_t v = 0;
    EXPECT_EQ(0, number(s.get(), x, &v));
    EXPECT_EQ(4u, v) << "the pending change was lost";
    // With the name free again, the same pending change commits without being set a second time.
    ASSERT_EQ(0, s->Commit(0, nullptr));
    Value stored;
    ASSERT_TRUE(c.property(x, kNumber, &stored));
    EXPECT_EQ(4u, stored.u32);
}

TEST_F(ZelStore, AMissingImageStartsFromTheSeedWhichIsNeverWritten) {
    zelimage::Object o;
    o.id = zeltest::guid(0x5EED);
    Value cls;
    cls.kind = Kind::Guid;
    cls.guid = kClassA;
    // An object's class is stored as one of its properties, so a hand-built object has to carry
    // it.
    o.props[ZEL_PROP_CLASSID] = cls;
    o.props[kNumber] = zeltest::u32(12);
    const std::string seed = zelimage::write({o});
    ::mkdir((c.storePath().substr(0, c.storePath().rfind('/'))).c_str(), 0755);
    writeAll(c.seedPath(), seed);
    // Stands for a temporary file left by an interrupted commit; opening the store has to remove
    // it.
    writeAll(c.storePath() + ".tmp", "left over");
    {
        Held<IzelStorage> s(client());
        EXPECT_FALSE(exists(c.storePath() + ".tmp"));
        std::uint32_t v = 0;
        EXPECT_EQ(0, number(s.get(), o.id, &v));
        EXPECT_EQ(12u, v);
        // The image is a byte for byte copy of the seed as soon as the store opens, before any
        // commit.
        EXPECT_EQ(seed, readAll(c.storePath()));
        setNumber(s.get(), o.id, 13);
        ASSERT_EQ(0, s->Commit(0, nullptr));
    }
    EXPECT_EQ(seed, readAll(c.seedPath()));
    c.reset();
    Held<IzelStorage> s(client());
    // The image now exists, so its 13 wins over the 12 still in the seed.
    std::uint32_t v = 0;
    EXPECT_EQ(0, number(s.get(), o.id, &v));
    EXPECT_EQ(13u, v);
}

TEST_F(ZelStore, DamagedImagesAreRefusedNamedAndLeftAsTheyWere) {
    ASSERT_EQ(0, c.makeObject(zeltest::guid(1), kClassA));
    ASSERT_EQ(0, c.setProperty(zeltest::guid(1), kNumber, zeltest::u32(0xABCDEF)));
    c.reset();
    // Changes made through the controls reach the image without a client's Commit, so the closed
    // store already holds the object and its number.
    const std::string good = readAll(c.storePath());
    std::string flipped = good;
    // 0xABCDEF is stored as the text 00ABCDEF. Turning its first digit into 1 gives 10ABCDEF,
    // still a well-formed number, so refusing it takes a check of the content and not just of the
    // syntax.
    flipped[good.find("00ABCDEF")] = '1';
    std::string version = good;
    version[9] = '9';
    const std::string damaged[] = {good.substr(0, good.size() - 5), flipped, version};
    for (const std::string& bytes : damaged) {
        writeAll(c.storePath(), bytes);
        // The refusal has to name the image's path on standard output, so the output is captured
        // around the call.
        testing::internal::CaptureStdout();
        IzelStorage* s = reinterpret_cast<IzelStorage*>(1);
        EXPECT_EQ(ZEL_E_STORE, getEx(&request, &s));
        EXPECT_EQ(nullptr, s);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find("/c/zu-rt/zel/store.zel")) << out;
        EXPECT_EQ(bytes, readAll(c.storePath()));
    }
}

// A child process changes the store and is cut off inside its commit; the reopened store must
// hold exactly the old or the new state, and no temporary file.
TEST_F(ZelStore, ACommitCutOffAnywhereLeavesTheOldOrTheNewState) {
    ASSERT_EQ(0, c.makeObject(zeltest::guid(1), kClassA));
    ASSERT_EQ(0, c.setProperty(zeltest::guid(1), kNumber, zeltest::u32(1)));
    // The store must be closed before the fork, so that the child opens it by itself and the
    // parent has no hold on it.
    c.reset();
    // The rename decides which state survives: a cut before it leaves 1, a cut after it leaves 2.
    struct Case {
        zeltest::Cut cut;
        std::uint32_t expected;
    } cases[] = {
        {zeltest::Cut::InsideImage, 1},
        {zeltest::Cut::BeforeRename, 1},
        {zeltest::Cut::AfterRename, 2},
        {zeltest::Cut::None, 2},
    };
    for (const Case& k : cases) {
        ASSERT_FALSE(c.storeOpen());
        const std::string before = readAll(c.storePath());
        // Flushes buffered output before the fork; otherwise parent and child could both write the
        // same text.
        fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_NE(-1, child);
        // The child leaves through _exit on every path, so it never returns into the test
        // framework. Its codes 1, 2 and 3 tell which step failed.
        if (child == 0) {
            IzelStorage* s = nullptr;
            if (getEx(&request, &s) != 0)
                ::_exit(1);
            IzelObject* o = nullptr;
            if (s->GetObject(zeltest::guid(1), &o) != 0 || o->SetU32(kNumber, 2) != 0)
                ::_exit(2);
            // Set only after the object is opened and changed, so the cut can fall only in the
            // commit.
            c.cutPoint(k.cut);
            ::_exit(s->Commit(0, nullptr) == 0 ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        // A cut ends the child with 77, which cannot be mistaken for the child's own codes 0 to 3.
        EXPECT_EQ(k.cut == zeltest::Cut::None ? 0 : 77, WEXITSTATUS(status));
        Value v;
        ASSERT_TRUE(c.property(zeltest::guid(1), kNumber, &v)) << static_cast<int>(k.cut);
        EXPECT_EQ(k.expected, v.u32) << static_cast<int>(k.cut);
        EXPECT_FALSE(exists(c.storePath() + ".tmp")) << static_cast<int>(k.cut);
        // Closes the store that the property check opened, as the next round forks again.
        c.reset();
        // Back to the old state for the next cut.
        if (k.expected != 1) {
            ASSERT_EQ(0, c.setProperty(zeltest::guid(1), kNumber, zeltest::u32(1)));
            c.reset();
        } else {
            // After an early cut even the bytes must be unchanged, which is stricter than
            // comparing the one number.
            EXPECT_EQ(before, readAll(c.storePath()));
        }
    }
}

TEST_F(ZelStore, ASecondProcessIsRefused) {
    // The ready pipe carries the child's result to the parent, and the done pipe tells the child
    // when to exit.
    int ready[2], done[2];
    ASSERT_EQ(0, ::pipe(ready));
    ASSERT_EQ(0, ::pipe(done));
    fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        // The child keeps the store open while it blocks in the read below, so it holds the lock
        // for as long as the parent needs.
        const char r = c.openStore() == 0 ? 'y' : 'n';
        if (::write(ready[1], &r, 1) != 1)
            ::_exit(1);
        char x;
        ::_exit(::read(done[0], &x, 1) == 1 ? 0 : 2);
    }
    char r = 0;
    // Waiting for this byte makes sure the child's attempt is over before the parent makes its
    // own.
    ASSERT_EQ(1, ::read(ready[0], &r, 1));
    EXPECT_EQ('y', r);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ZEL_E_STORE, c.openStore());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("in use by another process")) << out;
    ASSERT_EQ(1, ::write(done[1], "x", 1));
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    // The child exits without closing the store, and waitpid shows it is gone, so the lock must
    // end with its process.
    EXPECT_EQ(0, c.openStore()) << "the lock outlived the process that held it";
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
}

} // namespace
