// The client side's objects: the real-time object of NewWendoRealTime and its subscriptions.
//
// Threads: the plug-in calls Subscribe, Write, SetState, GetState, Read and Release on any thread;
// each answers at once. Changes reach the plug-in's receiver only on the real-time object's
// strand, and none after the subscription's last Release has returned.
#pragma once

#include "RuntimeInternal.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace wendort {

class RealTime;
class RemotePoint;
struct RemoteVariable;

// What a real-time object's subscriptions and queued callbacks share with it: the receiver,
// reached only through the gate, and the strand while the object lives.
struct RealTimeCore {
    IWendoRealTimeReceiver3* receiver = nullptr;
    CallGate gate;
    std::mutex lock; // guards strand
    Strand* strand = nullptr;
    // Queues task on the strand; nothing once the object is gone.
    void post(std::function<void()> task) {
        std::lock_guard<std::mutex> hold(lock);
        if (strand != nullptr) {
            strand->post(std::move(task));
        }
    }
    bool onStrand() {
        std::lock_guard<std::mutex> hold(lock);
        return strand != nullptr && strand->onThisThread();
    }
};

// A subscription's way to a variable on another machine (the front end's client connection).
class RemoteLink {
public:
    virtual ~RemoteLink() = default;
    virtual void write(const VarData& value) = 0;
    virtual void setState(const ITEMSTATE& state) = 0;
    // Ends the connection; no change reaches the point after it returned.
    virtual void close() = 0;
};

// Starts connecting to url's machine and returns at once; the point hears of the outcome.
std::unique_ptr<RemoteLink> OpenRemoteLink(RemotePoint& point, const std::u16string& url);

class RemotePoint final : public IWendoRealTimePoint3 {
public:
    RemotePoint(std::shared_ptr<RealTimeCore> core, std::intptr_t clientHandle, const ITEMSTATE& state);

    std::int32_t QueryInterface(const IID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    std::int32_t Write(const VarData* value) override;
    std::int32_t SetState(const ITEMSTATE* state) override;
    std::int32_t GetState(ITEMSTATE* state) override;
    std::int32_t Read(std::uint32_t* mask, VarData* value, std::uint64_t* quality, std::uint32_t* status,
                      zu::vor::AbsTime* time) override;

    // A change of the variable: kept as the runtime's copy and queued for the receiver.
    void change(std::uint32_t mask, const VarData& value, std::uint64_t quality, std::uint32_t status,
                const zu::vor::AbsTime& time);
    void attach(const std::shared_ptr<RemoteVariable>& variable) { m_variable = variable; }
    void connect(const std::u16string& url) {
        m_link = OpenRemoteLink(*this, url);
        if (!m_link) {
            change(2u, VarData(), wendo::k_QualityHostUnreachable, 0, zu::vor::AbsTime::min);
        }
    }
    ITEMSTATE state() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_state;
    }

private:
    ~RemotePoint();
    std::shared_ptr<RealTimeCore> m_core;
    std::intptr_t m_clientHandle;
    std::atomic<std::uint32_t> m_count{1};
    std::shared_ptr<CallGate> m_gate; // closed by the last Release
    std::mutex m_lock;                // guards the copy and the state
    ITEMSTATE m_state;
    std::uint32_t m_mask = 0;
    VarData m_value;
    std::uint64_t m_quality = 0;
    std::uint32_t m_status = 0;
    zu::vor::AbsTime m_time = zu::vor::AbsTime::min;
    std::weak_ptr<RemoteVariable> m_variable;
    std::unique_ptr<RemoteLink> m_link;
};

class RealTime final : public IWendoRealTime {
public:
    explicit RealTime(IWendoRealTimeReceiver3* receiver);
    std::int32_t QueryInterface(const IID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    std::int32_t Subscribe(const zu::vor::WChar* url, std::intptr_t clientHandle, const ITEMSTATE* state,
                           IUnknown** subscription) override;

private:
    ~RealTime();
    std::atomic<std::uint32_t> m_count{1};
    std::shared_ptr<RealTimeCore> m_core;
    Strand m_strand;
};

} // namespace wendort
