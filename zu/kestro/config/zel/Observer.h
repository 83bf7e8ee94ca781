// The engine's observer of the store: it collects the callbacks of one committed batch on the
// storage service's thread and, when the batch ends, posts them to the engine's main queue as
// critical messages (begin, the removals, the additions and changes in Guid order, end). The
// messages come back to the same object on the engine's message thread, which hands them to its
// receiver. Batches of the engine's own transactions are dropped whole.
//
// Threads: the service callbacks run on the service's thread, one batch at a time, begin to
// end; they alone touch the collections and the ignore flag. receive runs on the message
// thread. Shared are only the count (atomic) and the queue (thread-safe). No callback lets an
// exception reach the service: failures are reported on the console and the batch goes on.
#pragma once

#include "zel.h"
#include "zu/kestro/config/zel/Attribute.h"
#include "zu/kestro/config/zel/Object.h"
#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/IReceiver.h"
#include "zu/vor/Guid.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>

namespace zu {
namespace kestro {
namespace message {
class IQueueFactory;
class IPoster;
} // namespace message

namespace config {
namespace zel {

class Configuration;

using AttributeSet = std::set<Attribute>;

// The receiver of one batch, on the message thread: begin, any removals, any additions and
// changes, end.
class ObserverRx {
public:
    virtual void notifyObjectAdded(const Object& object) = 0;
    virtual void notifyObjectRemoved(const vor::Guid& id) = 0;
    virtual void notifyObjectModified(const Object& object, const AttributeSet& attributes) = 0;
    virtual void notifyBeginObservation() = 0;
    virtual void notifyEndObservation() = 0;
    virtual ~ObserverRx() = default;
};

class ObserverImpl : public IzelStorageObserver3, public message::IReceiver {
public:
    enum MessageId : std::uint32_t {
        k_ObjectRemoved = 1,
        k_ObjectAdded = 2,
        k_ObjectModified = 3,
        k_EndObservation = 4,
        k_BeginObservation = 5
    };

    // What is pending for one store object: kind k_ObjectAdded or k_ObjectModified.
    struct CommittedData {
        Object object;
        AttributeSet attributes;
        std::uint32_t kind;
    };

    // Registers the receiver on the queue and takes a poster for it; count 1, not observing.
    ObserverImpl(ObserverRx& receiver, message::IQueueFactory& queueFactory, std::uint32_t queueID,
                 Configuration& configuration);
    ObserverImpl(const ObserverImpl&) = delete;
    ObserverImpl& operator=(const ObserverImpl&) = delete;

    // CzelException ("IzelStorage::AddObserver") when the store refuses.
    void startObservation();
    // CzelException ("IzelStorage::RemoveObserver") when the store refuses, nothing else changed;
    // otherwise the receiver is unregistered.
    void stopObservation();

    ZELSTATUS QueryInterface(const ZELGUID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    ZELSTATUS BeginNotifications(std::uint32_t flags) override;
    ZELSTATUS EndNotifications(std::uint32_t flags) override;
    ZELSTATUS NotifyStorageCommitted(IzelStorage* storage) override;
    ZELSTATUS NotifyObjectAdded(IzelStorage* storage, IzelObject* object) override;
    ZELSTATUS NotifyObjectRemoved(IzelStorage* storage, ZELGUID id, IzelEnumID* ids) override;
    ZELSTATUS NotifyObjectCommitted(IzelStorage* storage, IzelObject* object, std::uint32_t count,
                                    std::uint32_t* props) override;
    ZELSTATUS NotifyClassNotFound(IzelStorage* storage, ZELGUID classId, IzelClass** out) override;
    ZELSTATUS NotifyObjectRemoving(IzelStorage* storage, IzelObject* object) override;
    ZELSTATUS NotifyClassesUpgraded(IzelStorage* storage, std::uint32_t from, std::uint32_t to) override;
    // A failing question for the engine's own client GUID is reported and the batch taken as
    // foreign: applying the engine's own changes again loses nothing.
    ZELSTATUS BeginNotifications3(ZELGUID transaction) override;
    // However the posting ends, both collections and the ignore flag are empty afterwards.
    ZELSTATUS EndNotifications3(ZELGUID transaction) override;

    message::IMessage* receive(const message::IMessage* message) override;

    // The handle's end: stops observing (a failure is dropped and the receiver unregistered all
    // the same), then gives up the handle's reference. Never throws.
    void end() noexcept;

    static constexpr std::uint32_t k_AddedLine = 336;
    static constexpr std::uint32_t k_CommittedLine = 386;

private:
    ~ObserverImpl() override;

    void unregister() noexcept;
    void post(const message::IMessage& message);
    void postBatch();

    std::atomic<std::uint32_t> m_count;
    ObserverRx* m_receiver;
    message::IQueueFactory* m_queueFactory;
    Configuration* m_configuration;
    std::uint32_t m_receiverID;
    message::IPoster* m_poster;
    std::map<vor::Guid, CommittedData> m_pending;
    std::set<vor::Guid> m_removed;
    bool m_ignore;
};

// Owns one observer: its end stops the observation and releases it.
class ObserverHandle {
public:
    ObserverHandle() noexcept = default;
    ObserverHandle(const ObserverHandle&) = delete;
    ObserverHandle& operator=(const ObserverHandle&) = delete;
    ~ObserverHandle() { reset(); }

    ObserverImpl* get() const noexcept { return m_observer; }
    ObserverImpl* operator->() const noexcept { return m_observer; }
    // Ends the held observer, then holds this one (taking over its reference).
    void reset(ObserverImpl* observer = nullptr) noexcept;

private:
    ObserverImpl* m_observer = nullptr;
};

// A new observer in the handle, for the receiver, delivering on the queue.
void newObserver(ObserverHandle& handle, ObserverRx& receiver, message::IQueueFactory& queueFactory,
                 std::uint32_t queueID, Configuration& configuration);

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
