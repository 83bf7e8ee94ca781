// The client side: NewWendoRealTime's object and its subscriptions. A subscription answers at
// once and keeps the runtime's copy of the variable, which Read gives; changes reach the receiver
// on the object's runtime thread. Variables are served by the test controls' remote variables or
// over the front end's connection to the URL's machine.
#include "ClientSide.h"

#include "zu/vor/WendoURL.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace wendort {

// A variable served by the test controls. The list in Variables owns it, while a subscribed point
// holds only a weak reference and may outlive it.
struct RemoteVariable {
    std::u16string url;
    VarData value;
    std::uint64_t quality = 0;
    std::uint32_t status = 0;
    zu::vor::AbsTime time = zu::vor::AbsTime::min;
    // What clients wrote, oldest first. A write is only recorded here and does not change value.
    std::vector<VarData> writes;
    // The flags of the latest Subscribe or SetState from any point on this variable.
    std::uint16_t stateFlags = 0;
    // Plain pointers without a reference; Release takes a point off this list before deleting it.
    std::vector<RemotePoint*> points;
};

namespace {

std::mutex g_lock; // guards the remote variables and their lists of points
std::vector<std::shared_ptr<RemoteVariable>>& Variables() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static auto* variables = new std::vector<std::shared_ptr<RemoteVariable>>;
    return *variables;
}

// The caller must hold g_lock. Both URLs go through Lower before they are compared, and the result
// is null when none matches.
std::shared_ptr<RemoteVariable> FindVariable(const std::u16string& url) {
    for (auto& v : Variables()) {
        if (Lower(v->url) == Lower(url)) {
            return v;
        }
    }
    return nullptr;
}

} // namespace

// ---- RemotePoint.
RemotePoint::RemotePoint(std::shared_ptr<RealTimeCore> core, std::intptr_t clientHandle,
                         const ITEMSTATE& state)
    : m_core(core), m_clientHandle(clientHandle), m_gate(std::make_shared<CallGate>()), m_state(state) {}

RemotePoint::~RemotePoint() = default;

std::int32_t RemotePoint::QueryInterface(const IID& iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IWENDOREALTIMEPOINT3) {
        *out = static_cast<IWendoRealTimePoint3*>(this);
        AddRef();
        return wendo::k_OK;
    }
    *out = nullptr;
    return wendo::k_NoInterface;
}

std::uint32_t RemotePoint::AddRef() {
    return ++m_count;
}

// The last reference takes the point apart in order: off the variable's list, so no new change
// reaches it, then the link, then the gate, and only then the memory.
std::uint32_t RemotePoint::Release() {
    // Kept in a local because the member is gone after delete.
    const std::uint32_t left = --m_count;
    if (left == 0) {
        {
            std::lock_guard<std::mutex> hold(g_lock);
            // Finds nothing for a point served by a link, or once ClearRemoteVariables has dropped
            // the variable; there is no list to leave then.
            if (auto v = m_variable.lock()) {
                v->points.erase(std::remove(v->points.begin(), v->points.end(), this), v->points.end());
            }
        }
        if (m_link) {
            m_link->close();
        }
        // No callback for this subscription after Release returns; one that runs now ends first,
        // unless this is it. Queued callbacks hold the gate, not the point.
        if (m_core->onStrand()) {
            // On the strand the caller may be this point's own callback, which is still inside the
            // gate; waiting for it here would never end.
            m_gate->closeNoWait();
        } else {
            m_gate->closeAndWait();
        }
        delete this;
    }
    return left;
}

// A test variable is tried first, then the link. With neither, the write fails; k_OK says only
// that the value was handed on.
std::int32_t RemotePoint::Write(const VarData* value) {
    if (value == nullptr) {
        return wendo::k_Fail;
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (auto v = m_variable.lock()) {
            v->writes.push_back(*value);
            return wendo::k_OK;
        }
    }
    if (m_link) {
        m_link->write(*value);
        return wendo::k_OK;
    }
    return wendo::k_Fail;
}

std::int32_t RemotePoint::SetState(const ITEMSTATE* state) {
    if (state == nullptr) {
        return wendo::k_Fail;
    }
    {
        // m_lock is released before g_lock is taken. pushRemoteChange takes m_lock while it holds
        // g_lock, so nesting them the other way round here could deadlock.
        std::lock_guard<std::mutex> hold(m_lock);
        m_state = *state;
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (auto v = m_variable.lock()) {
            v->stateFlags = state->flags;
        }
    }
    if (m_link) {
        m_link->setState(*state);
    }
    return wendo::k_OK;
}

std::int32_t RemotePoint::GetState(ITEMSTATE* state) {
    if (state == nullptr) {
        return wendo::k_Fail;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    // fieldMask goes both ways: the caller's bits are saved before the copy overwrites them, then
    // joined with the stored ones. Asked 1 and stored 2 give 3.
    const std::uint32_t asked = state->fieldMask;
    *state = m_state;
    state->fieldMask = asked | m_state.fieldMask;
    return wendo::k_OK;
}

// The mask bits are 1 for value, 2 for quality, 4 for time and 8 for status. Value and time are
// left untouched while their bit is missing, but quality and status are written regardless, so the
// caller must look at the mask. Any pointer may be null.
std::int32_t RemotePoint::Read(std::uint32_t* mask, VarData* value, std::uint64_t* quality,
                               std::uint32_t* status, zu::vor::AbsTime* time) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (mask != nullptr) {
        *mask = m_mask;
    }
    if (value != nullptr && (m_mask & 1u) != 0) {
        *value = m_value;
    }
    if (quality != nullptr) {
        *quality = m_quality;
    }
    if (status != nullptr) {
        *status = m_status;
    }
    if (time != nullptr && (m_mask & 4u) != 0) {
        *time = m_time;
    }
    return wendo::k_OK;
}

// Merges the fields named by mask into the kept copy, then queues the receiver's call. The copy is
// updated first, so a Read made from the callback already sees this change or a later one.
void RemotePoint::change(std::uint32_t mask, const VarData& value, std::uint64_t quality,
                         std::uint32_t status, const zu::vor::AbsTime& time) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if ((mask & 1u) != 0) {
            // Quality alone can take a value away: with m_mask 7, a change of mask 2 and
            // k_QualityAccessDenied clears bit 1 and leaves 6. If the change brings a value too,
            // that value is kept.
            m_value = value;
        } else if ((mask & 2u) != 0 && quality != 0 && (m_mask & 1u) != 0 &&
                   quality == wendo::k_QualityAccessDenied) {
            m_value = VarData(); // a value the client may no longer read is not kept
            m_mask &= ~1u;
        }
        if ((mask & 2u) != 0) {
            m_quality = quality;
        }
        if ((mask & 8u) != 0) {
            m_status = status;
        }
        if ((mask & 4u) != 0) {
            m_time = time;
        }
        // Bits add up over the changes: 7 from the first and 8 from a later one make 15.
        m_mask |= mask;
    }
    // Callbacks run on the owner's runtime thread, never inside a call of the plug-in.
    std::shared_ptr<RealTimeCore> core = m_core;
    // The callback gets copies and shared pointers instead of this, since the point may be deleted
    // before it runs.
    std::shared_ptr<CallGate> gate = m_gate;
    const std::intptr_t handle = m_clientHandle;
    core->post([core, gate, handle, mask, value, quality, status, time] {
        // Both gates must let the call in: the point's closes with the subscription, the core's
        // with the whole object. A closed one drops the change silently.
        if (gate->enter()) {
            if (core->gate.enter()) {
                core->receiver->OnDataChangeEx2(handle, mask, value, quality, status, time);
                core->gate.leave();
            }
            gate->leave();
        }
    });
}

// ---- RealTime.
RealTime::RealTime(IWendoRealTimeReceiver3* receiver) : m_core(std::make_shared<RealTimeCore>()) {
    m_core->receiver = receiver;
    m_core->strand = &m_strand;
    // This reference is held until the last Release of the object.
    receiver->AddRef();
}

RealTime::~RealTime() {
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        // Points share the core and may outlive this object, so the core must lose its pointer
        // before m_strand is destroyed.
        m_core->strand = nullptr;
    }
    // m_strand joins after the queued callbacks, which find the gate closed.
}

std::int32_t RealTime::QueryInterface(const IID& iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IWENDOREALTIME) {
        *out = static_cast<IWendoRealTime*>(this);
        AddRef();
        return wendo::k_OK;
    }
    *out = nullptr;
    return wendo::k_NoInterface;
}

std::uint32_t RealTime::AddRef() {
    return ++m_count;
}

std::uint32_t RealTime::Release() {
    const std::uint32_t left = --m_count;
    if (left == 0) {
        // The receiver hears nothing after this returns.
        const bool onStrand = m_strand.onThisThread();
        // Inside a callback the gate is held by this very thread, so waiting for it to empty would
        // hang.
        if (onStrand) {
            m_core->gate.closeNoWait();
        } else {
            m_core->gate.closeAndWait();
        }
        // Given up only after the gate is closed, so a callback still in the queue cannot enter
        // with a receiver that is gone.
        m_core->receiver->Release();
        if (onStrand) {
            // The last reference went inside a callback: the strand cannot join itself.
            std::thread([this] { delete this; }).detach();
        } else {
            delete this;
        }
    }
    return left;
}

// Makes the point, then ties it to a test variable of that URL or else connects it. The first
// values come through change(), so they reach the receiver as a callback and not as a result of
// this call.
std::int32_t RealTime::Subscribe(const zu::vor::WChar* url, std::intptr_t clientHandle,
                                 const ITEMSTATE* state, IUnknown** subscription) {
    if (subscription == nullptr) {
        return wendo::k_Fail;
    }
    *subscription = nullptr;
    std::int32_t status;
    // Asked before the URL is checked, so an injected failure wins over a null URL. The result
    // pointer is null by then.
    if (InjectedFailure("Subscribe", status)) {
        return status;
    }
    if (url == nullptr) {
        return wendo::k_Fail;
    }
    ITEMSTATE initial;
    // Without a state from the caller the point starts with all fields zero.
    std::memset(&initial, 0, sizeof initial);
    if (state != nullptr) {
        initial = *state;
    }
    // Handed out below without AddRef, so the caller owns the point's initial reference and ends
    // the subscription with Release.
    auto* point = new RemotePoint(m_core, clientHandle, initial);
    const std::u16string text(url);
    std::shared_ptr<RemoteVariable> variable;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        variable = FindVariable(text);
        if (variable) {
            // Listing and attaching share one hold of the lock, so a listed point can always find
            // its way off the list.
            variable->points.push_back(point);
            variable->stateFlags = initial.flags;
            point->attach(variable);
        }
    }
    if (variable) {
        VarData value;
        std::uint64_t quality;
        zu::vor::AbsTime time;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            value = variable->value;
            quality = variable->quality;
            time = variable->time;
        }
        // The mask is 7, without bit 8, so the 0 passed as status does not touch the point's copy.
        point->change(1u | 2u | 4u, value, quality, 0, time);
    } else {
        // The outcome of connecting is not looked at here; Subscribe returns k_OK either way.
        point->connect(text);
    }
    *subscription = static_cast<IWendoRealTimePoint3*>(point);
    return wendo::k_OK;
}

} // namespace wendort

using namespace wendort;

// Clears the result before anything else can fail, so a refused call leaves null there. The new
// object is handed out with its initial reference.
extern "C" std::int32_t NewWendoRealTime(std::int32_t /*options*/, IWendoRealTimeReceiver3* receiver,
                                         IWendoRealTime** realTime) {
    if (realTime == nullptr) {
        return wendo::k_Fail;
    }
    *realTime = nullptr;
    std::int32_t status;
    if (InjectedFailure("NewWendoRealTime", status)) {
        return status;
    }
    if (receiver == nullptr) {
        return wendo::k_Fail;
    }
    *realTime = new RealTime(receiver);
    return wendo::k_OK;
}

namespace wendotest {

// A URL already known gets the new value and quality in place and keeps its points and recorded
// writes. Nobody is told; pushRemoteChange does that.
void addRemoteVariable(const std::u16string& url, const VarData& value, std::uint64_t quality) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto v = FindVariable(url);
    if (!v) {
        v = std::make_shared<RemoteVariable>();
        v->url = url;
        Variables().push_back(v);
    }
    v->value = value;
    v->quality = quality;
}

// Stores only the fields named by mask, then passes the same change to each subscribed point. An
// unknown URL is ignored.
void pushRemoteChange(const std::u16string& url, std::uint32_t mask, const VarData& value,
                      std::uint64_t quality, std::uint32_t status, const zu::vor::AbsTime& time) {
    std::vector<RemotePoint*> points;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto v = FindVariable(url);
        if (!v) {
            return;
        }
        if ((mask & 1u) != 0) {
            v->value = value;
        }
        if ((mask & 2u) != 0) {
            v->quality = quality;
        }
        if ((mask & 8u) != 0) {
            v->status = status;
        }
        if ((mask & 4u) != 0) {
            v->time = time;
        }
        // change() queues only; points stay alive while listed, and the lock keeps them listed.
        for (RemotePoint* p : v->points) {
            p->change(mask, value, quality, status, time);
        }
    }
}

// Returns a copy, so the caller needs no lock. An unknown URL and a variable never written both
// give an empty list.
std::vector<VarData> remoteWrites(const std::u16string& url) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto v = FindVariable(url);
    return v ? v->writes : std::vector<VarData>();
}

// The result is 0 for an unknown URL as well as for flags that are 0.
std::uint16_t remoteStateFlags(const std::u16string& url) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto v = FindVariable(url);
    return v ? v->stateFlags : 0;
}

} // namespace wendotest

// Points that are still subscribed stay valid. Once the variable is gone their weak reference
// finds nothing, and Write falls back to the link or fails.
void wendort::ClearRemoteVariables() {
    std::lock_guard<std::mutex> hold(g_lock);
    Variables().clear();
}
