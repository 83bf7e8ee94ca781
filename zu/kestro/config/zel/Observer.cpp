/*
 * Collects the store's change notifications of one transaction and passes them to an ObserverRx
 * through a message queue. Between BeginNotifications3 and EndNotifications3 the Notify methods
 * only fill m_removed and m_pending, both by GUID. EndNotifications3 posts them between a begin
 * and an end mark, and receive turns each message into a call on the receiver. Transactions of the
 * engine's own client are skipped through m_ignore. end detaches the observer and gives up the
 * creator's reference; the object goes with the last one.
 */
#include "zu/kestro/config/zel/Observer.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/Configuration.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/ZelGuid.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/IQueueFactory.h"
#include "zu/vor/ExceptionReport.h"

#include <exception>
#include <utility>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {

const char* const k_SourceFile = "zu/kestro/config/zel/Observer";

using GuidMessage = message::Message<vor::Guid, true>;
using ObjectMessage = message::Message<Object, true>;
using ChangeMessage = message::Message<ObserverImpl::CommittedData, true>;
using MarkMessage = message::Message<bool, true>;

// Runs one service callback: what it throws is reported at the line and goes no further.
template <typename F>
ZELSTATUS Reporting(std::uint32_t line, F&& work) noexcept {
    main::ReportingFailures(k_SourceFile, line, std::forward<F>(work));
    return ZEL_S_OK;
}

} // namespace

ObserverImpl::ObserverImpl(ObserverRx& receiver, message::IQueueFactory& queueFactory, std::uint32_t queueID,
                           Configuration& configuration)
    : m_count(1), m_receiver(&receiver), m_queueFactory(&queueFactory), m_configuration(&configuration),
      m_receiverID(queueFactory.registerReceiver(queueID, this)), m_poster(nullptr), m_ignore(false) {
    // The receiver is already registered, and the destructor will not run if this constructor
    // throws, so the registration is undone here.
    try {
        m_poster = queueFactory.newPoster(m_receiverID);
    } catch (...) {
        queueFactory.unregisterReceiver(m_receiverID);
        throw;
    }
}

ObserverImpl::~ObserverImpl() {
    // Released here and not in end, because post uses the poster unchecked and the observer lives
    // on while others hold references.
    if (m_poster != nullptr)
        m_poster->release();
}

void ObserverImpl::startObservation() {
    checked::AddObserver(m_configuration->getStorage(), KstKestroBaseID, this);
}

void ObserverImpl::stopObservation() {
    // If this throws, the queue registration is still in place; end catches that case and
    // unregisters on its own.
    checked::RemoveObserver(m_configuration->getStorage(), this);
    unregister();
}

void ObserverImpl::unregister() noexcept {
    if (m_queueFactory == nullptr)
        return;
    try {
        m_queueFactory->unregisterReceiver(m_receiverID);
    } catch (const std::exception& e) {
        vor::ReportUnexpectedException(&e, k_SourceFile, __LINE__);
    }
    // Cleared even after a failure: null marks the receiver as unregistered, so a later call does
    // nothing.
    m_queueFactory = nullptr;
}

void ObserverImpl::end() noexcept {
    try {
        stopObservation();
    } catch (...) {
        unregister();
    }
    // This may delete the object, so no member may be touched after it.
    Release();
}

ZELSTATUS ObserverImpl::QueryInterface(const ZELGUID& iid, void** out) {
    if (out == nullptr)
        return ZEL_E_FAIL;
    *out = nullptr;
    if (iid == IID_IzelUnknown || iid == IID_IzelStorageObserver || iid == IID_IzelStorageObserver2 ||
        iid == IID_IzelStorageObserver3) {
        *out = static_cast<IzelStorageObserver3*>(this);
        AddRef();
        return ZEL_S_OK;
    }
    return ZEL_E_NOINTERFACE;
}

std::uint32_t ObserverImpl::AddRef() {
    return ++m_count;
}

std::uint32_t ObserverImpl::Release() {
    // Kept in a local because m_count is gone once the object has been deleted.
    const std::uint32_t count = --m_count;
    if (count == 0)
        delete this;
    return count;
}

ZELSTATUS ObserverImpl::BeginNotifications(std::uint32_t) {
    return ZEL_S_OK;
}

ZELSTATUS ObserverImpl::EndNotifications(std::uint32_t) {
    return ZEL_S_OK;
}

ZELSTATUS ObserverImpl::NotifyStorageCommitted(IzelStorage*) {
    return ZEL_S_OK;
}

ZELSTATUS ObserverImpl::NotifyClassNotFound(IzelStorage*, ZELGUID, IzelClass**) {
    return ZEL_S_OK;
}

ZELSTATUS ObserverImpl::NotifyClassesUpgraded(IzelStorage*, std::uint32_t, std::uint32_t) {
    return ZEL_S_OK;
}

ZELSTATUS ObserverImpl::BeginNotifications3(ZELGUID transaction) {
    // Stays false when isOwnClient throws, so in doubt the transaction is passed on and not
    // skipped.
    bool own = false;
    Reporting(__LINE__, [&] { own = m_configuration->isOwnClient(ToGuid(transaction)); });
    m_ignore = own;
    return ZEL_S_OK;
}

ZELSTATUS ObserverImpl::NotifyObjectAdded(IzelStorage*, IzelObject* object) {
    if (m_ignore)
        return ZEL_S_OK;
    return Reporting(k_AddedLine, [&] {
        ZELGUID id{};
        // An object whose id cannot be read is dropped without a report; a null pointer goes on to
        // the Object constructor, whose InvalidArgument is reported.
        if (object != nullptr && object->GetID(&id) < 0)
            return;
        const Object handle(object);
        if (handle.getType() == Object::k_Error)
            return;
        // An earlier modification becomes an addition without attributes, and an earlier addition
        // stays as it is. m_removed is not consulted: an id removed and then added again in one
        // transaction yields both messages, and postBatch sends the removal first.
        const auto found = m_pending.find(handle.getID());
        if (found == m_pending.end())
            m_pending.emplace(handle.getID(), CommittedData{handle, AttributeSet(), k_ObjectAdded});
        else if (found->second.kind == k_ObjectModified)
            found->second = CommittedData{handle, AttributeSet(), k_ObjectAdded};
    });
}

ZELSTATUS ObserverImpl::NotifyObjectCommitted(IzelStorage*, IzelObject* object, std::uint32_t count,
                                              std::uint32_t* props) {
    if (m_ignore)
        return ZEL_S_OK;
    return Reporting(k_CommittedLine, [&] {
        const Object handle(object);
        const Object::Type kind = handle.getType();
        if (kind == Object::k_Error)
            return;
        auto found = m_pending.find(handle.getID());
        // A change to an object added or removed in the same transaction yields no message of its
        // own.
        if ((found != m_pending.end() && found->second.kind == k_ObjectAdded) ||
            m_removed.count(handle.getID()) != 0)
            return;
        if (found == m_pending.end())
            found = m_pending.emplace(handle.getID(), CommittedData{handle, AttributeSet(), k_ObjectModified})
                        .first;
        // Several commits of one object gather their attributes in one entry; with null props the
        // entry is still made and posted.
        for (std::uint32_t i = 0; props != nullptr && i < count; ++i)
            found->second.attributes.insert(getAttribute(kind, props[i]));
    });
}

ZELSTATUS ObserverImpl::NotifyObjectRemoving(IzelStorage*, IzelObject* object) {
    if (m_ignore)
        return ZEL_S_OK;
    return Reporting(__LINE__, [&] {
        ZELGUID zelId{};
        if (object == nullptr || object->GetID(&zelId) < 0)
            return;
        const vor::Guid id = ToGuid(zelId);
        // An object added and then removed within the transaction is announced only as removed.
        m_pending.erase(id);
        m_removed.insert(id);
    });
}

ZELSTATUS ObserverImpl::NotifyObjectRemoved(IzelStorage*, ZELGUID id, IzelEnumID*) {
    if (m_ignore)
        return ZEL_S_OK;
    return Reporting(__LINE__, [&] { m_removed.insert(ToGuid(id)); });
}

ZELSTATUS ObserverImpl::EndNotifications3(ZELGUID) {
    if (m_ignore) {
        m_ignore = false;
        return ZEL_S_OK;
    }
    bool begun = false;
    Reporting(__LINE__, [&] {
        post(MarkMessage(k_BeginObservation, true));
        // Set only once the begin mark is posted, so an end mark never goes out without one.
        begun = true;
        postBatch();
    });
    // A batch cut short still ends, so that the engine's update bracket closes.
    if (begun)
        Reporting(__LINE__, [&] { post(MarkMessage(k_EndObservation, true)); });
    // postBatch clears both only when it gets through; after a throw, the leftovers would
    // otherwise be posted with the next transaction.
    m_removed.clear();
    m_pending.clear();
    m_ignore = false;
    return ZEL_S_OK;
}

void ObserverImpl::postBatch() {
    for (const vor::Guid& id : m_removed)
        post(GuidMessage(k_ObjectRemoved, id));
    m_removed.clear();
    for (const auto& entry : m_pending) {
        if (entry.second.kind == k_ObjectAdded)
            post(ObjectMessage(k_ObjectAdded, entry.second.object));
        else
            post(ChangeMessage(k_ObjectModified, entry.second));
    }
    m_pending.clear();
}

// The callers pass temporaries, so the pointer is valid only during the call.
void ObserverImpl::post(const message::IMessage& message) {
    m_poster->post(&message);
}

message::IMessage* ObserverImpl::receive(const message::IMessage* message) {
    if (message == nullptr)
        return nullptr;
    // The number selects the case, but the cast decides whether the payload is used: a message of
    // another type under the same number is ignored. The two marks need no payload.
    switch (message->what()) {
    case k_ObjectRemoved:
        if (const auto* m = dynamic_cast<const GuidMessage*>(message))
            m_receiver->notifyObjectRemoved(m->payload());
        break;
    case k_ObjectAdded:
        if (const auto* m = dynamic_cast<const ObjectMessage*>(message))
            m_receiver->notifyObjectAdded(m->payload());
        break;
    case k_ObjectModified:
        if (const auto* m = dynamic_cast<const ChangeMessage*>(message))
            m_receiver->notifyObjectModified(m->payload().object, m->payload().attributes);
        break;
    case k_EndObservation:
        m_receiver->notifyEndObservation();
        break;
    case k_BeginObservation:
        m_receiver->notifyBeginObservation();
        break;
    default:
        break;
    }
    return nullptr;
}

void ObserverHandle::reset(ObserverImpl* observer) noexcept {
    ObserverImpl* old = m_observer;
    m_observer = observer;
    if (old != nullptr)
        old->end();
}

void newObserver(ObserverHandle& handle, ObserverRx& receiver, message::IQueueFactory& queueFactory,
                 std::uint32_t queueID, Configuration& configuration) {
    // The new observer is built before the old one ends, so a throwing constructor leaves the
    // handle as it was. Observation begins only with a separate call of startObservation.
    handle.reset(new ObserverImpl(receiver, queueFactory, queueID, configuration));
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
