// The store's observer: scripted batches from the storage service's thread become one fixed
// sequence of messages on the main queue (begin, removals, additions and changes in Guid order,
// end), the engine's own batches are dropped, and no callback lets a failure reach the service.
#include "zu/kestro/config/zel/Observer.h"

#include "ConfigurationFixture.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace zel = zu::kestro::config::zel;
namespace message = zu::kestro::message;
namespace property = zel::property;
using zeltest::Step;

namespace {

using Log = std::vector<std::string>;

// Drives the store observer with batches of steps and compares what the engine side is told,
// written as one text line per call. A batch travels from the store's delivery thread through the
// observer to the main queue, and reaches the recording receiver when the test processes that
// queue. Delivery therefore has to be waited for before the queue is drained. Later tests call the
// observer's callbacks directly and use a factory whose posters can refuse a message. Objects are
// named in the log by the first field of their GUID in hex, so 0x01000000 reads as 1000000.
std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(v));
    return text;
}

// What the engine thread is told, one line per call; objects by the first field of their GUID.
class RecordingRx : public zel::ObserverRx {
public:
    void notifyObjectAdded(const zel::Object& object) override {
        log.push_back("added " + Hex(object.getID().Data1));
    }
    void notifyObjectRemoved(const zu::vor::Guid& id) override { log.push_back("removed " + Hex(id.Data1)); }
    // Attributes are written as numbers in the order the set yields them, for example "modified A
    // {4,5}". Changing the numbering of attributes changes the expected logs.
    void notifyObjectModified(const zel::Object& object, const zel::AttributeSet& attributes) override {
        std::string line = "modified " + Hex(object.getID().Data1) + " {";
        // The line ends in a brace just before the first attribute, so that one gets no comma.
        for (const zel::Attribute a : attributes)
            line += (line.back() == '{' ? "" : ",") + std::to_string(a);
        log.push_back(line + "}");
    }
    void notifyBeginObservation() override { log.push_back("begin"); }
    void notifyEndObservation() override { log.push_back("end"); }

    Log log;
};

// Owns the queue and the receiver that the observer posts to. Observation is not started here: a
// test calls startObservation itself when it wants batches from the store.
class StoreObserver : public zelstore::ConfigurationFixture {
protected:
    message::QueueFactory factory;
    message::IProcessor* queue = nullptr;
    RecordingRx rx;
    zel::ObserverHandle handle;

    void SetUp() override {
        ConfigurationFixture::SetUp();
        queue = factory.newQueue(false, -1);
        // The receiver is passed by reference and tied to the queue's id, so both must outlive the
        // handle.
        zel::newObserver(handle, rx, factory, queue->getID(), config());
    }
    void TearDown() override {
        // The handle goes first, while the queue and the store are still there for it to
        // unregister from. Messages already posted are then run off before the queue is released.
        handle.reset();
        while (!queue->isEmpty())
            queue->process();
        queue->release();
        ConfigurationFixture::TearDown();
    }

    // The engine's own client GUID, as the store marks its transactions.
    ZELGUID ownClient() {
        void* raw = nullptr;
        EXPECT_EQ(0, config().getStorage()->QueryInterface(IID_IzelConfiguration3, &raw));
        auto* configuration3 = static_cast<IzelConfiguration3*>(raw);
        ZELGUID id{};
        EXPECT_EQ(0, configuration3->GetClientID(&id));
        // Balances the reference that QueryInterface handed out, so the fixture's reference count
        // is not disturbed.
        configuration3->Release();
        return id;
    }

    // Delivers the steps as one batch of another client, then runs the queue dry.
    Log deliver(const std::vector<Step>& steps, const ZELGUID& transaction = zeltest::guid(0xF00D)) {
        // The same transaction GUID opens and closes the batch. The default, 0xF00D, stands for
        // another client; passing ownClient() instead makes the batch look like the engine's own.
        std::vector<Step> batch;
        batch.push_back({Step::Begin3, transaction, {}});
        batch.insert(batch.end(), steps.begin(), steps.end());
        batch.push_back({Step::End3, transaction, {}});
        c.deliverBatch(batch);
        // The callbacks run on another thread. Draining before they are done could return half a
        // batch and leave the rest to the next one.
        EXPECT_TRUE(c.waitDelivered(10000));
        return drain();
    }
    // Swapping leaves the receiver's log empty, so each call returns just the lines recorded since
    // the previous one.
    Log drain() {
        while (!queue->isEmpty())
            queue->process();
        Log taken;
        taken.swap(rx.log);
        return taken;
    }
};

// In the logs below, the name of a monad appears as attribute 5 and its access list as attribute
// 4.
const std::uint32_t kName = property::k_NodeName;
const std::uint32_t kACL = property::k_NodeACL;

TEST_F(StoreObserver, ScriptedBatchesPostTheirMessages) {
    const ZELGUID a = zeltest::guid(0xA);
    made(0xA, zel::KstMonadID);
    made(0xB, zel::KstMonadID);
    made(0x2, zel::KstFolderID);
    made(0x01000000, zel::KstFolderID);
    made(0xC, zu::vor::Guid(0x1234, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)); // a class the engine does not know
    handle->startObservation();
    // The rows pin how steps on one object merge. An addition or a removing step swallows a
    // commit, whichever came first. A removed step on its own does not: the earlier change is
    // still sent after the removal. Two commits become one change with the union of their
    // attributes. A property without a mapping is reported as attribute 0 beside the known ones,
    // here 35 for the state. An object of an unknown class leaves just begin and end.
    const struct Case {
        const char* what;
        std::vector<Step> steps;
        Log posted;
    } cases[] = {
        {"add then commit",
         {{Step::Added, a, {}}, {Step::Committed, a, {kName}}},
         {"begin", "added A", "end"}},
        {"commit then add",
         {{Step::Committed, a, {kName}}, {Step::Added, a, {}}},
         {"begin", "added A", "end"}},
        {"change then removing",
         {{Step::Committed, a, {kName}}, {Step::Removing, a, {}}},
         {"begin", "removed A", "end"}},
        {"removing then commit",
         {{Step::Removing, a, {}}, {Step::Committed, a, {kName}}},
         {"begin", "removed A", "end"}},
        {"change then removed alone",
         {{Step::Committed, a, {kName}}, {Step::Removed, a, {}}},
         {"begin", "removed A", "modified A {5}", "end"}},
        {"two commits",
         {{Step::Committed, a, {kName}}, {Step::Committed, a, {kACL, kName}}},
         {"begin", "modified A {4,5}", "end"}},
        {"no change", {}, {"begin", "end"}},
        {"an unmapped property",
         {{Step::Committed, a, {0x12345678u, property::k_MonadState}}},
         {"begin", "modified A {0,35}", "end"}},
        {"an unknown class",
         {{Step::Added, zeltest::guid(0xC), {}}, {Step::Committed, zeltest::guid(0xC), {kName}}},
         {"begin", "end"}},
        // Numeric Guid order: 2 before 0x01000000 on either byte order.
        {"Guid order",
         {{Step::Added, zeltest::guid(0x01000000), {}},
          {Step::Committed, zeltest::guid(0xB), {kName}},
          {Step::Removed, zeltest::guid(0x77), {}},
          {Step::Added, zeltest::guid(0x2), {}},
          {Step::Removing, a, {}},
          {Step::Removed, zeltest::guid(0x5), {}}},
         {"begin", "removed 5", "removed A", "removed 77", "added 2", "modified B {5}", "added 1000000",
          "end"}},
    };
    // The cases share one observer, so leftovers of one batch would show in the next. In the Guid
    // order row the removals come first, sorted 5, A, 77; additions and changes then form a single
    // sorted run: 2, B, 1000000. Comparing raw little-endian bytes would put 1000000 before 2,
    // since its first byte is 0.
    for (const Case& k : cases)
        EXPECT_EQ(k.posted, deliver(k.steps)) << k.what;
}

TEST_F(StoreObserver, TheEnginesOwnBatchIsDroppedAndTheNextDelivered) {
    made(0xA, zel::KstMonadID);
    handle->startObservation();
    const ZELGUID a = zeltest::guid(0xA);
    // Not even begin and end are posted for the engine's own transaction.
    EXPECT_EQ(Log(), deliver({{Step::Added, a, {}}, {Step::Removed, zeltest::guid(3), {}}}, ownClient()));
    // A is reported as modified, not added, and the removal of 3 is absent, so nothing of the
    // dropped batch was kept.
    EXPECT_EQ((Log{"begin", "modified A {5}", "end"}), deliver({{Step::Committed, a, {kName}}}));

    // A real commit of the engine's own is dropped too; one of another client arrives.
    zel::Object mine = zel::Object::create(config(), zel::KstMonadID);
    config().commit();
    ZELGUID otherId{};
    // A second client has its own id, so its commit is not taken for the engine's.
    IzelStorage* other = c.newClient(&otherId);
    IzelObject* created = nullptr;
    ASSERT_EQ(0, other->CreateInstance(zel::ToZelGuid(zel::KstFolderID), 1, &created));
    created->Release();
    IzelUnknown* done = nullptr;
    ASSERT_EQ(0, other->Commit(0, &done));
    if (done != nullptr)
        done->Release();
    other->Release();
    // Waits for both commits, the engine's and the other client's, before looking at the log.
    EXPECT_TRUE(c.waitDelivered(10000));
    const Log posted = drain();
    // The size is asserted because the lines below index the log. The new folder's GUID is not
    // known to the test, so it checks the verb and that the object is not the engine's monad.
    ASSERT_EQ(3u, posted.size());
    EXPECT_EQ("begin", posted[0]);
    EXPECT_EQ("added", posted[1].substr(0, 5));
    EXPECT_NE("added " + Hex(mine.getID().Data1), posted[1]);
    EXPECT_EQ("end", posted[2]);
}

// The batch makes 8 messages: begin, six additions and end. The queue is not processed until
// delivery has finished, so all 8 have to wait in a queue bounded at one. Dropping any would
// shorten the log, and blocking the poster until there is room would stall delivery.
TEST_F(StoreObserver, AMainQueueBoundedAtOneDropsNothing) {
    queue->setMaxSize(1);
    std::vector<Step> steps;
    Log expected{"begin"};
    for (std::uint32_t i = 1; i <= 6; ++i) {
        made(i, zel::KstMonadID);
        steps.push_back({Step::Added, zeltest::guid(i), {}});
        expected.push_back("added " + Hex(i));
    }
    expected.push_back("end");
    handle->startObservation();
    EXPECT_EQ(expected, deliver(steps));
}

TEST_F(StoreObserver, AFailingOwnClientQuestionIsReportedAndItsBatchDelivered) {
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    made(0xA, zel::KstMonadID);
    handle->startObservation();
    // Must be read before the interface is refused, because ownClient() asks for that same
    // interface.
    const ZELGUID own = ownClient();
    c.refuseInterface(IID_IzelConfiguration3, true);
    // The transaction is the engine's own, yet the batch arrives. When the observer cannot find
    // out whose batch it is, it delivers it, so a change is repeated rather than lost.
    EXPECT_EQ((Log{"begin", "added A", "end"}), deliver({{Step::Added, zeltest::guid(0xA), {}}}, own));
    c.refuseInterface(IID_IzelConfiguration3, false);
    const std::string text = console.take();
    EXPECT_NE(std::string::npos, text.find("zu/kestro/config/zel/Observer(")) << text;
    EXPECT_NE(std::string::npos, text.find("Failed to get IzelConfiguration3 interface.")) << text;
}

// The handle holds the single reference that the counts start from. A successful query adds one,
// which the caller has to release.
TEST_F(StoreObserver, InterfacesByIdentifier) {
    zel::ObserverImpl* observer = handle.get();
    for (const ZELGUID& iid :
         {IID_IzelUnknown, IID_IzelStorageObserver, IID_IzelStorageObserver2, IID_IzelStorageObserver3}) {
        void* out = nullptr;
        EXPECT_EQ(0, observer->QueryInterface(iid, &out));
        EXPECT_EQ(static_cast<IzelStorageObserver3*>(observer), out);
        EXPECT_EQ(1u, observer->Release()); // the count was raised once, from 1
    }
    // Starts with a non-null value to show that a refused query overwrites the output with null.
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(static_cast<ZELSTATUS>(0x80004002u), observer->QueryInterface(IID_IzelStorage, &out));
    EXPECT_EQ(nullptr, out);
    // A missing output pointer gets a different status from an unknown interface.
    EXPECT_EQ(static_cast<ZELSTATUS>(0x80004005u),
              observer->QueryInterface(IID_IzelStorageObserver3, nullptr));
    EXPECT_EQ(2u, observer->AddRef());
    EXPECT_EQ(1u, observer->Release());
}

TEST_F(StoreObserver, RegistrationFailuresReachTheCaller) {
    c.failCall("IzelStorage::AddObserver", 1, static_cast<ZELSTATUS>(0x80004005u), 0);
    try {
        handle->startObservation();
        ADD_FAILURE() << "started";
    } catch (const CzelException& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("IzelStorage::AddObserver")) << e.what();
    }
    // The failed start left nothing behind that prevents a second try on the same handle.
    handle->startObservation();

    // A refused stop changes nothing: batches still arrive.
    c.failCall("IzelStorage::RemoveObserver", 1, static_cast<ZELSTATUS>(0x80004005u), 0);
    // The store still has the observer after the refusal, and the observer still posts: an empty
    // batch gives begin and end.
    EXPECT_THROW(handle->stopObservation(), CzelException);
    EXPECT_EQ((Log{"begin", "end"}), deliver({}));

    // The handle's end drops a refused stop and unregisters the receiver all the same: the
    // store's next batch reaches the observer, which posts to nobody.
    c.failCall("IzelStorage::RemoveObserver", 1, static_cast<ZELSTATUS>(0x80004005u), 0);
    // Unlike stopObservation, ending the handle lets no exception out, although the store refuses
    // here in the same way.
    handle.reset();
    EXPECT_EQ(Log(), deliver({}));
}

// The one queue factory, seen through posters that refuse the messages of one id.
class FailingFactory : public message::IQueueFactory {
public:
    // The wrapped factory is borrowed, not owned, and has to outlive this one.
    explicit FailingFactory(message::IQueueFactory& real) : real(real) {}
    // Looked up at each post, so a test can change it while the observer keeps the posters it
    // already has. With 0 the messages used in the test below pass.
    std::uint32_t refusedId = 0;

    message::IProcessor* newQueue(bool b, int maxSize) override { return real.newQueue(b, maxSize); }
    message::ISender* newSender(unsigned int id) override { return real.newSender(id); }
    // The one call that is wrapped; senders, replacing posters and posters with a response come
    // straight from the real factory.
    message::IPoster* newPoster(unsigned int id) override { return new Poster(*this, real.newPoster(id)); }
    message::IPoster* newPoster(unsigned int id, unsigned int response) override {
        return real.newPoster(id, response);
    }
    message::IPoster* newReplacingPoster(unsigned int id) override { return real.newReplacingPoster(id); }
    unsigned int registerReceiver(unsigned int queueID, message::IReceiver* r) override {
        return real.registerReceiver(queueID, r);
    }
    void unregisterReceiver(unsigned int id) override { real.unregisterReceiver(id); }

private:
    class Poster : public message::IPoster {
    public:
        Poster(FailingFactory& owner, message::IPoster* real) : owner(owner), real(real) {}
        // Throws before forwarding, so a refused message does not reach the queue at all.
        void post(const message::IMessage* m) override {
            if (m->what() == owner.refusedId)
                throw std::runtime_error("post refused");
            real->post(m);
        }
        // The wrapper is created with new and deletes itself here, after letting go of the real
        // poster it took over. It must not be used afterwards.
        void release() override {
            real->release();
            delete this;
        }

    private:
        FailingFactory& owner;
        message::IPoster* real;
    };

    message::IQueueFactory& real;
};

// Callbacks called directly, as the service would, with objects of this client.
TEST_F(StoreObserver, AFailedEndStillEmptiesTheBatch) {
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    FailingFactory failing(factory);
    // This observer has a queue and receiver of its own, apart from the fixture's, whose observer
    // is not started in this test.
    message::IProcessor* own = failing.newQueue(false, -1);
    RecordingRx received;
    zel::ObserverHandle observer;
    zel::newObserver(observer, received, failing, own->getID(), config());
    made(0xA, zel::KstMonadID);
    made(0xB, zel::KstMonadID);
    IzelObject* a = nullptr;
    IzelObject* b = nullptr;
    // The lookups hand out references that the test keeps until its end, so the pointers stay
    // valid across all the batches.
    ASSERT_EQ(0, config().getStorage()->GetObject(zeltest::guid(0xA), &a));
    ASSERT_EQ(0, config().getStorage()->GetObject(zeltest::guid(0xB), &b));
    const ZELGUID foreign = zeltest::guid(0xF00D);
    auto drainOwn = [&] {
        while (!own->isEmpty())
            own->process();
        Log taken;
        taken.swap(received.log);
        return taken;
    };

    // Begin and the removal go out, the addition fails: the end is still posted.
    failing.refusedId = zel::ObserverImpl::k_ObjectAdded;
    EXPECT_EQ(0, observer->BeginNotifications3(foreign));
    EXPECT_EQ(0, observer->NotifyObjectRemoved(nullptr, zeltest::guid(0x3), nullptr));
    EXPECT_EQ(0, observer->NotifyObjectAdded(nullptr, a));
    // Returns 0 although posting the addition throws inside it. The failure goes to the console,
    // and the end message still follows so the receiver is not left in an open batch.
    EXPECT_EQ(0, observer->EndNotifications3(foreign));
    EXPECT_EQ((Log{"begin", "removed 3", "end"}), drainOwn());
    EXPECT_NE(std::string::npos, console.take().find("post refused"));

    // Nothing of it is left for the next batch.
    failing.refusedId = 0;
    EXPECT_EQ(0, observer->BeginNotifications3(foreign));
    std::uint32_t props[] = {kName};
    // Just B changes in this batch. Had the failed addition of A been kept, it would be sent now
    // that nothing is refused.
    EXPECT_EQ(0, observer->NotifyObjectCommitted(nullptr, b, 1, props));
    EXPECT_EQ(0, observer->EndNotifications3(foreign));
    EXPECT_EQ((Log{"begin", "modified B {5}", "end"}), drainOwn());

    // A null object is reported at the callback's line and the batch goes on.
    EXPECT_EQ(0, observer->BeginNotifications3(foreign));
    // The callbacks accept a null object without failing the service: they return 0 and collect
    // nothing, so the batch closes as an empty one.
    EXPECT_EQ(0, observer->NotifyObjectAdded(nullptr, nullptr));
    EXPECT_EQ(0, observer->NotifyObjectCommitted(nullptr, nullptr, 1, props));
    EXPECT_EQ(0, observer->NotifyObjectRemoving(nullptr, nullptr));
    EXPECT_EQ(0, observer->EndNotifications3(foreign));
    EXPECT_EQ((Log{"begin", "end"}), drainOwn());
    const std::string text = console.take();
    EXPECT_NE(std::string::npos, text.find("zu/kestro/config/zel/Observer(336)")) << text;
    EXPECT_NE(std::string::npos, text.find("zu/kestro/config/zel/Observer(386)")) << text;

    // An object whose kind cannot be read is collected as a store error, attributes of no kind.
    c.failCall("IzelObject::GetGuid", 2, static_cast<ZELSTATUS>(0x80004005u), 0);
    EXPECT_EQ(0, observer->BeginNotifications3(foreign));
    // Each of the two callbacks meets one of the scripted failures. The name change comes out as
    // attribute 0 instead of 5, since the mapping of properties depends on the kind. Unlike
    // objects of an unknown class, both are still reported.
    EXPECT_EQ(0, observer->NotifyObjectCommitted(nullptr, b, 1, props));
    EXPECT_EQ(0, observer->NotifyObjectAdded(nullptr, a));
    EXPECT_EQ(0, observer->EndNotifications3(foreign));
    EXPECT_EQ((Log{"begin", "added A", "modified B {0}", "end"}), drainOwn());

    a->Release();
    b->Release();
    // Same order as in TearDown: the observer ends, its remaining messages are run off, and then
    // the queue is released.
    observer.reset();
    drainOwn();
    own->release();
}

} // namespace
