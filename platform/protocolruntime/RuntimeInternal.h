// The runtime's inner parts that its sources share: runtime threads, the call gate, the client
// ends and the registry of environments, processes and subscriptions.
#pragma once

#include "WendoRuntime.h"
#include "WendoXTPort.h"
#include "wendoRuntimeTest.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wendort {

// One runtime thread that runs its tasks one after the other, so the calls of one client keep
// their order and a server handle is used only between its subscribe and its unsubscribe.
class Strand {
public:
    Strand();
    ~Strand(); // runs what is queued, then joins
    void post(std::function<void()> task);
    void waitIdle();
    bool onThisThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_stop = false;
    bool m_busy = false;
    std::thread m_thread;
};

// Counts the calls in flight into one plug-in object; close refuses new ones and waits for them.
class CallGate {
public:
    bool enter();
    void leave();
    void closeAndWait();
    // For the thread of the one call in flight, which cannot wait for itself.
    void closeNoWait();
    bool isClosed();

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    int m_inFlight = 0;
    bool m_closed = false;
};

// What one control environment is reached through: the classic interface or the XT port.
class Environment {
public:
    std::u16string name;
    bool xt = false;
    ICERealTime3* classic = nullptr;
    wendo::IXTEnvironmentPort* port = nullptr;
    CallGate gate;
    std::vector<IWendoBrowser*> browsers; // guarded by the registry's lock

    std::int32_t subscribe(const zu::vor::WChar* url, std::intptr_t clientHandle, const ITEMSTATE& state,
                           std::intptr_t& serverHandle);
    void unsubscribe(std::intptr_t serverHandle);
    void write(std::intptr_t serverHandle, const VarData& value, const zu::security::AccessTokenPtr& token);
    void setState(std::intptr_t serverHandle, const ITEMSTATE& state);
    std::int32_t rights(std::intptr_t serverHandle, const zu::security::AccessTokenPtr& token,
                        std::uint16_t& bits);
    IWendoBrowser* newBrowser();
    void releaseTarget();
};

class ClientEnd;

struct Subscription {
    ClientEnd* client = nullptr;
    std::shared_ptr<Environment> environment;
    std::intptr_t serverHandle = 0;
    // Set under the registry's lock; read without it on the client's strand.
    std::atomic<bool> answered{false};
    std::atomic<bool> closed{false};
    bool bitsKnown = false;
    std::uint16_t bits = 0;
    std::vector<wendotest::Report> pending; // reports before the answer and the first rights
    // The runtime's copy, ungated.
    std::uint32_t mask = 0;
    VarData value;
    std::uint64_t quality = 0;
    std::uint32_t status = 0;
    zu::vor::AbsTime time = zu::vor::AbsTime::min;
};

// A client of the runtime: an in-process test client or a connection of the front end.
class ClientEnd {
public:
    enum Mode { Default, Classic, XT };
    ClientEnd(zu::security::AccessTokenPtr token, Mode mode) : m_token(token), m_mode(mode) {}
    virtual ~ClientEnd() = default;
    // Takes a report for the client; called with no lock of the runtime held, never blocks.
    virtual void deliver(const wendotest::Report& report) = 0;

    std::intptr_t subscribe(const std::u16string& url, std::uint16_t flags) {
        return subscribe(url, flags, m_mode);
    }
    std::intptr_t subscribe(const std::u16string& url, std::uint16_t flags, Mode mode);
    void write(std::intptr_t id, const VarData& value);
    void setState(std::intptr_t id, std::uint32_t fieldMask, std::uint16_t flags);
    void unsubscribe(std::intptr_t id);
    // Runs on the caller's thread.
    std::int32_t browse(const std::u16string& url, std::vector<wendotest::BrowseEntry>& entries);
    // Unsubscribes everything and waits for the calls asked for.
    void shutdown();
    Strand& strand() { return m_strand; }
    const zu::security::AccessTokenPtr& token() const { return m_token; }
    Mode mode() const { return m_mode; }

private:
    zu::security::AccessTokenPtr m_token;
    Mode m_mode;
    std::mutex m_lock;
    std::vector<std::intptr_t> m_subscriptions;
    Strand m_strand;
};

// The gated form of a data report for bits: a value only with the read bit.
wendotest::Report Gate(const wendotest::Report& report, std::uint16_t bits);

// Seconds since 1904 from 100-ns units since 1601, and back.
zu::vor::AbsTime FromFileTime(const FILETIME& time);
FILETIME ToFileTime(const zu::vor::AbsTime& time);

// Test controls the other sources reach.
void RecordCall(const char* object, int position, std::int64_t first, std::int64_t second);
// True (and status set) when a failure is armed for the function.
bool InjectedFailure(const char* function, std::int32_t& status);
void CountFrameRefused();
// The front end, with the socket layer's first start-up and last clean-up.
void StartFrontEnd();
void StopFrontEnd();
void ClearRemoteVariables();

std::u16string Lower(const std::u16string& text);

} // namespace wendort
