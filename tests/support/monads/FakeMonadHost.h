// A monad's host for tests of monads: the engine's services a monad uses, set by the test. now
// answers a settable time (AbsTime::min at first), the queue factory, main queue id and URL are
// those it was made with, getIConnect a settable connection service, and every notifyItemChange
// is recorded. Every other service is absent: null, and an empty timer queue handle.
#pragma once

#include "zu/kestro/monad/IMonadRx.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>
#include <vector>

namespace testsupport {

class FakeMonadHost : public zu::kestro::monad::IMonadRx {
public:
    FakeMonadHost(zu::kestro::message::IQueueFactory* queueFactory, std::uint32_t queueId,
                  const zu::vor::WendoURL& url)
        : m_queueFactory(queueFactory), m_queueId(queueId), m_url(url) {}

    void setNow(const zu::vor::AbsTime& time) { m_now = time; }
    void setConnect(zu::kestro::IConnect* connect) { m_connect = connect; }
    // The URLs notifyItemChange was given, in order.
    const std::vector<zu::vor::WendoURL>& itemChanges() const { return m_itemChanges; }

    zu::vor::AbsTime now() override { return m_now; }
    zu::vor::Interface* getInterface(InterfaceID) override { return nullptr; }
    zu::kestro::message::IQueueFactory* getQueueFactory() const override { return m_queueFactory; }
    std::uint32_t getQueueID() const override { return m_queueId; }
    zu::kestro::timer::TimerQ& getTimerQueue() const override { return m_timerQueue; }
    zu::kestro::IPortFactory* getPortFactoryInterface() const override { return nullptr; }
    zu::kestro::ILoggerConnect* getILoggerConnect() override { return nullptr; }
    zu::kestro::plugin::ISecurity* getISecurity() override { return nullptr; }
    zu::vor::Interface* getAlarmSystemInterface() override { return nullptr; }
    zu::kestro::IProjectInfo* getIProjectInfo() override { return nullptr; }
    zu::kestro::config::IProcessInfo* getIProcessInfo() override { return nullptr; }
    zu::kestro::IConnect* getIConnect() override { return m_connect; }
    zu::vor::WendoURL getURL() override { return m_url; }
    void notifyItemChange(const zu::vor::WendoURL& url) override { m_itemChanges.push_back(url); }

private:
    zu::vor::AbsTime m_now = zu::vor::AbsTime::min;
    zu::kestro::message::IQueueFactory* m_queueFactory;
    std::uint32_t m_queueId;
    zu::vor::WendoURL m_url;
    zu::kestro::IConnect* m_connect = nullptr;
    std::vector<zu::vor::WendoURL> m_itemChanges;
    mutable zu::kestro::timer::TimerQ m_timerQueue{nullptr};
};

} // namespace testsupport
