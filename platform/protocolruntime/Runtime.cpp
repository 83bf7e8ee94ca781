// The runtime's registry: control environments, processes, subscriptions of clients, the access
// gate and the socket layer's count. One per process.
//
// Threads: plug-ins call the registration and receiver objects on their own threads (the engine
// thread); the runtime calls plug-ins only from a client's strand or a browsing client's thread,
// and never with the registry's lock held. Reports are queued to the client and never wait.
#include "RuntimeInternal.h"

#include "zu/vor/DLLAlloced.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/CountedWideString.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace wendort {

namespace {

// One mutex guards everything in here. It is not recursive, so code that holds it must not call
// helpers that take it again, such as RecordCall, FindSubscription, FindProcess or Report. Work
// that outlasts the lock copies the shared pointer it needs first and then lets go.
struct Registry {
    std::mutex lock;
    // Start-ups not yet matched by a clean-up; the front end starts when this leaves 0 and stops
    // when it returns there.
    int socketDepth = 0;
    std::vector<std::shared_ptr<Environment>> environments;
    struct Process {
        std::u16string name;
        // One counted reference, taken in RegisterProcess and given back by ProcessRegistration's
        // destructor, which swaps it to null under the lock.
        IPMProcess* object = nullptr;
        std::shared_ptr<CallGate> gate;
    };
    std::vector<std::shared_ptr<Process>> processes;
    // Keyed by the address of the Subscription, the same number that plug-ins get as the client
    // handle. The shared pointer keeps that address occupied for as long as the entry exists, so
    // two live entries cannot share a key.
    std::map<std::intptr_t, std::shared_ptr<Subscription>> subscriptions;
    std::vector<wendotest::Call> calls;
    // Function name to the status to return and the number of calls that shall still fail with it.
    std::map<std::string, std::pair<std::int32_t, int>> failures;
    int writesDropped = 0;
    int framesRefused = 0;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry; // lives to the end: runtime threads may still run
    return *registry;
}

// Copies, so the result stays valid after the plug-in's buffer is freed; null reads as empty.
std::u16string Text(const zu::vor::WChar* text) {
    return text == nullptr ? std::u16string() : std::u16string(text);
}

// Folds A to Z alone: "Unit1" matches "UNIT1", while accented letters that differ in case stay
// different.
bool SameNoCase(const std::u16string& a, const std::u16string& b) {
    return Lower(a) == Lower(b);
}

// The handle serves as a key and is not cast back to a pointer, so an unknown one gives null
// instead of a stray access. The returned pointer keeps the subscription alive after the lock is
// gone, even if Forget runs meanwhile; callers therefore check closed again when they act.
std::shared_ptr<Subscription> FindSubscription(std::intptr_t id) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.subscriptions.find(id);
    return it == r.subscriptions.end() ? nullptr : it->second;
}

// A component-style object counted atomically; deleted by the release that reaches 0.
template <typename I>
class Counted : public I {
public:
    std::uint32_t AddRef() override { return ++m_count; }
    std::uint32_t Release() override {
        // The count goes into a local because no member may be touched once the object has deleted
        // itself.
        const std::uint32_t left = --m_count;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    // Answers IID_IUnknown alone, with a new reference that the caller must release; for other ids
    // it nulls the output.
    std::int32_t QueryInterface(const IID& iid, void** out) override {
        if (iid == IID_IUnknown) {
            *out = this;
            AddRef();
            return wendo::k_OK;
        }
        *out = nullptr;
        return wendo::k_NoInterface;
    }
    // Virtual so that the delete in Release runs the derived destructor, on which
    // ProcessRegistration and Classifieds depend.
    virtual ~Counted() = default;

private:
    // Starts at 1: the reference handed to whoever receives the new object, so the creating
    // functions call no AddRef.
    std::atomic<std::uint32_t> m_count{1};
};

void CloseEnvironment(const std::shared_ptr<Environment>& environment);

// The receiver the runtime names when it asks an environment for a browser; it lives as long
// as the process, so a browser may keep it.
class BrowseReceiver final : public IWendoBrowserReceiver {
public:
    // Takes no reference on success, since the count is a constant and the object is not deleted.
    std::int32_t QueryInterface(const IID& iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IWENDOBROWSERRECEIVER) {
            *out = this;
            return wendo::k_OK;
        }
        *out = nullptr;
        return wendo::k_NoInterface;
    }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
};

// Allocated once and not destroyed, so a browser that still holds the pointer during process exit
// does not meet a dead object.
BrowseReceiver& TheBrowseReceiver() {
    static BrowseReceiver* receiver = new BrowseReceiver;
    return *receiver;
}

// Atomic rather than under the registry's lock, because the last release may come on a plug-in's
// thread.
std::atomic<int> g_liveClassifieds{0};

class Classifieds : public Counted<IWendoClassifieds> {
public:
    Classifieds() { ++g_liveClassifieds; }
    ~Classifieds() { --g_liveClassifieds; }
};

// What a classic environment gets back from registration. Its calls are mostly just recorded;
// Close is the one that changes the registry. Releasing the object does not take the environment
// out, as it holds no more than a share of it.
class CERegistration : public Counted<IWendoCERegistration> {
public:
    explicit CERegistration(std::shared_ptr<Environment> environment) : m_environment(environment) {}
    std::int32_t Reserved3() override { return wendo::k_NotImplemented; }
    std::int32_t Reserved4() override { return wendo::k_NotImplemented; }
    std::int32_t Reserved5() override { return wendo::k_NotImplemented; }
    std::int32_t Reserved6() override { return wendo::k_NotImplemented; }
    std::int32_t ItemAdded(std::intptr_t clientHandle, std::int32_t count) override {
        // The number is the method's place in the interface, counting QueryInterface, AddRef and
        // Release as 0 to 2; the Reserved methods fill the places between, so Reserved3 is 3 and
        // this is 7.
        RecordCall("registration", 7, clientHandle, count);
        return wendo::k_OK;
    }
    std::int32_t BeginStatusChange(std::int32_t which) override {
        RecordCall("registration", 8, which, 0);
        return wendo::k_OK;
    }
    std::int32_t EndStatusChange(std::int32_t which) override {
        RecordCall("registration", 9, which, 0);
        return wendo::k_OK;
    }
    std::int32_t Reserved10() override { return wendo::k_NotImplemented; }
    std::int32_t Reserved11() override { return wendo::k_NotImplemented; }
    std::int32_t Reserved12() override { return wendo::k_NotImplemented; }
    std::int32_t Reserved13() override { return wendo::k_NotImplemented; }
    std::int32_t Reserved14() override { return wendo::k_NotImplemented; }
    // Returns after calls already inside the environment have left and its reference is released.
    // It must not come from within such a call, because the wait would then be for the caller
    // itself.
    std::int32_t Close() override {
        RecordCall("registration", 15, 0, 0);
        CloseEnvironment(m_environment);
        return wendo::k_OK;
    }
    std::int32_t SetServerStatus(std::int32_t which, std::uint32_t code) override {
        RecordCall("registration", 16, which, code);
        return wendo::k_OK;
    }
    const std::shared_ptr<Environment>& environment() const { return m_environment; }

private:
    std::shared_ptr<Environment> m_environment;
};

void Report(std::intptr_t clientHandle, const wendotest::Report& report);
void AccessChanged(std::intptr_t clientHandle);

// Builds a data report from what either kind of environment sends. Mask bit 1 stands for the
// value, 2 for the quality, 4 for the time and 8 for the status. Value and time are copied when
// their bit is set and the pointer is not null; quality and status are copied regardless, and
// readers go by the mask.
wendotest::Report DataReport(std::intptr_t clientHandle, std::uint32_t mask, const VarData* value,
                             std::uint64_t quality, std::uint32_t status, const zu::vor::AbsTime* time) {
    wendotest::Report report;
    report.kind = wendotest::Report::Data;
    report.subscription = clientHandle;
    report.mask = mask;
    if (value != nullptr && (mask & 1u) != 0) {
        report.value = *value;
    }
    report.quality = quality;
    report.statusWord = status;
    if (time != nullptr && (mask & 4u) != 0) {
        report.time = *time;
    }
    return report;
}

// The classic environment's way to report. It keeps no link to an environment or registration: the
// client handle alone leads to the subscription, so one receiver can serve any number of them.
class CEReceiver : public Counted<IWendoCEReceiver> {
public:
    std::int32_t Reserved3() override { return wendo::k_NotImplemented; }
    std::int32_t OnAttributeChange(std::intptr_t clientHandle, const ITEMDETAILS* details) override {
        RecordCall("receiver", 4, clientHandle, details != nullptr ? details->fieldMask : 0);
        // Null details are still recorded, with a field mask of 0, but no report goes out.
        if (details != nullptr) {
            wendotest::Report report;
            report.kind = wendotest::Report::Attributes;
            report.subscription = clientHandle;
            report.details = *details;
            Report(clientHandle, report);
        }
        return wendo::k_OK;
    }
    std::int32_t OnAccessChange(std::intptr_t clientHandle) override {
        RecordCall("receiver", 5, clientHandle, 0);
        AccessChanged(clientHandle);
        return wendo::k_OK;
    }
    std::int32_t Reserved6() override { return wendo::k_NotImplemented; }
    std::int32_t Reserved7() override { return wendo::k_NotImplemented; }
    std::int32_t Reserved8() override { return wendo::k_NotImplemented; }
    std::int32_t Reserved9() override { return wendo::k_NotImplemented; }
    std::int32_t Reserved10() override { return wendo::k_NotImplemented; }
    std::int32_t Reserved11() override { return wendo::k_NotImplemented; }
    std::int32_t OnDataChange(std::intptr_t clientHandle, std::uint32_t mask, const VarData* value,
                              std::uint64_t quality, std::uint32_t status, const FILETIME* time) override {
        RecordCall("receiver", 12, clientHandle, mask);
        // A null time becomes AbsTime::min, so a report whose mask has bit 4 set carries that
        // minimum instead of an unset time.
        zu::vor::AbsTime converted = zu::vor::AbsTime::min;
        if (time != nullptr) {
            converted = FromFileTime(*time);
        }
        Report(clientHandle, DataReport(clientHandle, mask, value, quality, status, &converted));
        return wendo::k_OK;
    }
};

// The counterpart of CEReceiver and CERegistration for an XT environment. Times arrive as AbsTime
// and need no conversion, calls are not recorded, and the object has no count: close ends it.
class XTSink final : public wendo::IXTEnvironmentSink {
public:
    explicit XTSink(std::shared_ptr<Environment> environment) : m_environment(environment) {}
    void onDataChange(std::intptr_t clientHandle, std::uint32_t mask, const VarData* value,
                      std::uint64_t quality, std::uint32_t status, const zu::vor::AbsTime* time) override {
        Report(clientHandle, DataReport(clientHandle, mask, value, quality, status, time));
    }
    void onAccessChange(std::intptr_t clientHandle) override { AccessChanged(clientHandle); }
    void onAttributeChange(std::intptr_t clientHandle, const ITEMDETAILS& details) override {
        wendotest::Report report;
        report.kind = wendotest::Report::Attributes;
        report.subscription = clientHandle;
        report.details = details;
        Report(clientHandle, report);
    }
    // The sink deletes itself last, so the environment must not use the pointer after this call.
    void close() override {
        CloseEnvironment(m_environment);
        delete this;
    }

private:
    std::shared_ptr<Environment> m_environment;
};

// The end stops the runtime's calls into the process object; its reference goes with the
// registration's last release, the process's last touch of the runtime, since a process object
// may end itself with that reference.
class ProcessRegistration : public Counted<IWendoProcessRegistration> {
public:
    explicit ProcessRegistration(std::shared_ptr<Registry::Process> process) : m_process(process) {}
    // end comes first: it waits until Route has left the process's gate, so no ResolveURL call is
    // running when the reference is released. The swap leaves null behind, and Release is called
    // outside the lock because the process object may destroy itself and call back into the
    // runtime.
    ~ProcessRegistration() override {
        end();
        IPMProcess* object = nullptr;
        {
            std::lock_guard<std::mutex> hold(TheRegistry().lock);
            std::swap(object, m_process->object);
        }
        if (object != nullptr) {
            object->Release();
        }
    }
    std::int32_t Reserved3() override { return wendo::k_NotImplemented; }
    std::int32_t EndRegistration() override {
        RecordCall("process registration", 4, 0, 0);
        end();
        return wendo::k_OK;
    }

private:
    // Can run twice, from EndRegistration and again from the destructor: the second time there is
    // nothing to erase and the closed gate lets the wait return at once. The process leaves the
    // list before the gate closes, so new lookups miss it while old ones finish.
    void end() {
        Registry& r = TheRegistry();
        {
            std::lock_guard<std::mutex> hold(r.lock);
            r.processes.erase(std::remove(r.processes.begin(), r.processes.end(), m_process),
                              r.processes.end());
        }
        m_process->gate->closeAndWait();
    }
    std::shared_ptr<Registry::Process> m_process;
};

// Shared by CERegistration::Close and XTSink::close. The order matters: take the environment out
// of the list, mark its subscriptions, wait for running calls, release the browsers, and release
// the target last. A later repeat finds nothing left to do, since the list is empty of it and
// releaseTarget has nulled its pointers.
void CloseEnvironment(const std::shared_ptr<Environment>& environment) {
    Registry& r = TheRegistry();
    {
        std::lock_guard<std::mutex> hold(r.lock);
        r.environments.erase(std::remove(r.environments.begin(), r.environments.end(), environment),
                             r.environments.end());
        // Marked entries stay in the map until the client unsubscribes; Report drops what still
        // comes for them. A subscription whose task has not yet stored its environment is missed
        // here, but its subscribe call then fails at the closed gate.
        for (auto& entry : r.subscriptions) {
            if (entry.second->environment == environment) {
                entry.second->closed = true;
            }
        }
    }
    // Runs without the registry's lock, because calls in progress may need it, for example to
    // record or to report, and would otherwise never leave the gate.
    environment->gate.closeAndWait();
    std::vector<IWendoBrowser*> browsers;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        // Once the gate is closed and empty no browser can be added, so this swap takes what
        // remains. A browser that browse already took off the list is not seen here and so is not
        // released twice.
        browsers.swap(environment->browsers);
    }
    for (IWendoBrowser* browser : browsers) {
        browser->Release();
    }
    environment->releaseTarget();
}

// Sends a gated report, or keeps it while the subscription has no answer or rights yet.
void Report(std::intptr_t clientHandle, const wendotest::Report& report) {
    Registry& r = TheRegistry();
    ClientEnd* client = nullptr;
    wendotest::Report gated;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        auto it = r.subscriptions.find(clientHandle);
        if (it == r.subscriptions.end() || it->second->closed) {
            return;
        }
        Subscription& s = *it->second;
        if (report.kind == wendotest::Report::Data) {
            // The subscription gathers the latest of each field across reports, even while reports
            // are held back. A report with mask 1 followed by one with mask 2 leaves mask 3, and
            // AskRights can later build a full report from that.
            s.mask |= report.mask;
            if ((report.mask & 1u) != 0) {
                s.value = report.value;
            }
            if ((report.mask & 2u) != 0) {
                s.quality = report.quality;
            }
            if ((report.mask & 8u) != 0) {
                s.status = report.statusWord;
            }
            if ((report.mask & 4u) != 0) {
                s.time = report.time;
            }
        }
        // A plug-in may report from inside its own Subscribe call, before the handle is stored, or
        // before the first rights answer. Such reports wait in arrival order, ungated, and
        // AskRights gates them once the bits are known. The client thus gets its Answer before any
        // data.
        if (!s.answered || !s.bitsKnown) {
            s.pending.push_back(report);
            return;
        }
        client = s.client;
        // Gated on a copy made under the lock, so the bits cannot change halfway; the delivery
        // follows after the lock is free, as a client's deliver may take locks of its own.
        gated = Gate(report, s.bits);
    }
    client->deliver(gated);
}

// Asks the rights with the client's token; on the client's strand.
void AskRights(const std::shared_ptr<Subscription>& s) {
    std::uint16_t bits = 0;
    const std::int32_t status = s->environment->rights(s->serverHandle, s->client->token(), bits);
    // A failed query counts as no rights, so data reports go out as access denied instead of
    // keeping the previous rights.
    if (status < 0) {
        bits = 0;
    }
    Registry& r = TheRegistry();
    std::vector<wendotest::Report> out;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        // The environment may have closed while the plug-in was being asked.
        if (s->closed) {
            return;
        }
        const bool first = !s->bitsKnown;
        const bool changed = first || bits != s->bits;
        s->bits = bits;
        s->bitsKnown = true;
        // The first answer releases the held reports. Later answers send something when the bits
        // differ and data has been seen: a client that loses read access gets a denied report, and
        // one that gains it gets the stored value without waiting for the next change.
        if (first) {
            for (const wendotest::Report& report : s->pending) {
                out.push_back(Gate(report, bits));
            }
            s->pending.clear();
        } else if (changed && s->mask != 0) {
            // The client sees the current state under its new rights.
            wendotest::Report current = DataReport(reinterpret_cast<std::intptr_t>(s.get()), s->mask,
                                                   &s->value, s->quality, s->status, &s->time);
            out.push_back(Gate(current, bits));
        }
    }
    for (const wendotest::Report& report : out) {
        s->client->deliver(report);
    }
}

// Comes on the plug-in's thread, so the query is posted to the strand and does not call back into
// the plug-in from within its own call. The task checks answered and closed when it runs, since
// both may have changed by then; before the answer there is no server handle to ask with, and the
// subscribe task asks by itself.
void AccessChanged(std::intptr_t clientHandle) {
    std::shared_ptr<Subscription> s = FindSubscription(clientHandle);
    if (!s) {
        return;
    }
    s->client->strand().post([s] {
        if (s->answered && !s->closed) {
            AskRights(s);
        }
    });
}

// The returned pointer may outlive the registration, so a caller must enter the process's gate
// before it uses object.
std::shared_ptr<Registry::Process> FindProcess(const std::u16string& name) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (auto& p : r.processes) {
        if (SameNoCase(p->name, name)) {
            return p;
        }
    }
    return nullptr;
}

// The texts belong to the runtime once ResolveURL has filled them in. Zeroing afterwards leaves
// null pointers, so a second call frees nothing twice.
void FreeResponse(RURESPONSE& response) {
    WendoFreeText(response.machine);
    WendoFreeText(response.environmentName);
    WendoFreeText(response.serviceClass);
    WendoFreeText(response.url);
    WendoFreeText(response.databaseName);
    std::memset(&response, 0, sizeof response);
}

// The environment that answers url for the client: its process's ResolveURL names it.
std::int32_t Route(const std::u16string& url, RUWHY why, ClientEnd::Mode mode,
                   std::shared_ptr<Environment>& out) {
    zu::vor::WideString process;
    const std::int32_t parsed = zu::vor::wurlparse::extractProcess(url.c_str(), process);
    if (parsed < 0 || process.empty()) {
        return wendo::k_Fail;
    }
    std::shared_ptr<Registry::Process> p = FindProcess(std::u16string(process.c_str(), process.size()));
    // From here until leave, the registration's destructor has to wait, which keeps object
    // referenced during ResolveURL.
    if (!p || !p->gate->enter()) {
        return wendo::k_Fail;
    }
    IPMProcess* object = nullptr;
    {
        std::lock_guard<std::mutex> hold(TheRegistry().lock);
        object = p->object;
    }
    RURESPONSE response;
    // Zeroed so that fields the process leaves alone are null when FreeResponse gets to them.
    std::memset(&response, 0, sizeof response);
    std::int32_t status = wendo::k_Fail;
    if (object != nullptr) {
        RecordCall("IPMProcess", 4, why, 0);
        status = object->ResolveURL(why, url.c_str(), &response);
    }
    p->gate->leave();
    // The name is copied before the response is freed, and the freeing comes before the status
    // check so that texts set by a failing call are freed too.
    const std::u16string name = Text(response.environmentName);
    FreeResponse(response);
    if (status < 0) {
        return status;
    }
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    std::shared_ptr<Environment> classic;
    std::shared_ptr<Environment> xt;
    // If several environments of one kind share the name, the one registered last wins, as later
    // matches overwrite earlier ones.
    for (auto& e : r.environments) {
        if (SameNoCase(e->name, name)) {
            (e->xt ? xt : classic) = e;
        }
    }
    // The Classic and XT modes accept their own kind alone; the default prefers XT and falls back
    // to classic. With just a classic environment under the name, Default and Classic find it and
    // XT fails.
    out = mode == ClientEnd::Classic ? classic : mode == ClientEnd::XT ? xt : (xt ? xt : classic);
    return out ? wendo::k_OK : wendo::k_Fail;
}

// Goes straight to the client and past the pending list, so it can arrive ahead of the reports
// held there.
void Answer(const std::shared_ptr<Subscription>& s, std::int32_t status) {
    wendotest::Report report;
    report.kind = wendotest::Report::Answer;
    report.subscription = reinterpret_cast<std::intptr_t>(s.get());
    report.status = status;
    s->client->deliver(report);
}

// Sets closed as well as erasing, because tasks already queued hold their own pointer and look at
// the flag, not the map.
void Forget(const std::shared_ptr<Subscription>& s) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    s->closed = true;
    r.subscriptions.erase(reinterpret_cast<std::intptr_t>(s.get()));
}

} // namespace

std::u16string Lower(const std::u16string& text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return out;
}

// Turns a data report the client may not read into one that says so. The value bit is cleared and
// the quality bit set: mask 13 (value, time, status) becomes 14 (quality, time, status). The
// stored value is replaced too, so it does not travel along unseen. Answers and attribute reports
// pass unchanged.
wendotest::Report Gate(const wendotest::Report& report, std::uint16_t bits) {
    if (report.kind != wendotest::Report::Data || (bits & wendo::k_AccessRead) != 0) {
        return report;
    }
    wendotest::Report denied = report;
    denied.mask = (report.mask & ~1u) | 2u;
    denied.value = VarData();
    denied.quality = wendo::k_QualityAccessDenied;
    return denied;
}

namespace {
// 1601-01-01 to 1904-01-01 in seconds.
constexpr std::int64_t k_1601To1904 = 9561628800LL;
constexpr std::uint64_t k_UnitsPerSecond = 10000000u;
} // namespace

// Splits the 100-ns count into whole seconds, moved to the 1904 epoch, and a fraction that is
// added as a positive part, also before 1904. For example 15000000 units give 1 - 9561628800 =
// -9561628799 seconds plus 0.5, which is -9561628798.5.
zu::vor::AbsTime FromFileTime(const FILETIME& time) {
    const std::uint64_t units = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const std::int64_t seconds = static_cast<std::int64_t>(units / k_UnitsPerSecond) - k_1601To1904;
    const double fraction =
        static_cast<double>(units % k_UnitsPerSecond) / static_cast<double>(k_UnitsPerSecond);
    return zu::vor::AbsTime(nZUSS100::tFixedPoint128<64u, true>(static_cast<long long>(seconds)) +
                            nZUSS100::tFixedPoint128<64u, true>(fraction));
}

FILETIME ToFileTime(const zu::vor::AbsTime& time) {
    std::uint32_t w0, w1, w2, w3;
    time.getWords(w0, w1, w2, w3);
    // The first two words are the signed whole seconds since 1904; the third holds the top 32 bits
    // of the fraction.
    const std::int64_t seconds = static_cast<std::int64_t>((static_cast<std::uint64_t>(w0) << 32) | w1);
    const std::int64_t whole = seconds + k_1601To1904;
    FILETIME out{0, 0};
    // Before 1601 there is no FILETIME, so such times become zero.
    if (whole < 0) {
        return out;
    }
    // The fraction's top 32 bits in 100-ns units, rounded to the nearest.
    const std::uint64_t fraction = (static_cast<std::uint64_t>(w2) * k_UnitsPerSecond + 0x80000000u) >> 32;
    const std::uint64_t units = static_cast<std::uint64_t>(whole) * k_UnitsPerSecond + fraction;
    out.dwLowDateTime = static_cast<std::uint32_t>(units);
    out.dwHighDateTime = static_cast<std::uint32_t>(units >> 32);
    return out;
}

// Takes the registry's lock, so callers must not hold it; the environment's methods call it inside
// the gate and before the plug-in.
void RecordCall(const char* object, int position, std::int64_t first, std::int64_t second) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.calls.push_back(wendotest::Call{object, position, first, second});
}

// Uses up one armed failure: with a count of 2, two calls return true and the third finds the
// entry gone. The status is written just when the result is true.
bool InjectedFailure(const char* function, std::int32_t& status) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.failures.find(function);
    if (it == r.failures.end() || it->second.second <= 0) {
        return false;
    }
    status = it->second.first;
    if (--it->second.second == 0) {
        r.failures.erase(it);
    }
    return true;
}

void CountFrameRefused() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    ++r.framesRefused;
}

// ---- Strand and call gate.
Strand::Strand() : m_thread([this] { run(); }) {}

// The thread leaves run when the queue is empty, so tasks already posted still run before the join
// returns. The destructor must not run on the strand itself.
Strand::~Strand() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void Strand::post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

// Must not be called from a task on this strand, which would wait for its own end.
void Strand::waitIdle() {
    std::unique_lock<std::mutex> hold(m_lock);
    // The queue is already empty while the last task runs, hence the check of m_busy.
    m_idle.wait(hold, [this] { return m_tasks.empty() && !m_busy; });
}

void Strand::run() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [this] { return m_stop || !m_tasks.empty(); });
        if (m_tasks.empty()) {
            return; // stopping with nothing left
        }
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_busy = true;
        // Tasks run without the lock, so they can post to this strand, and other threads can post
        // while a long plug-in call is under way. One thread takes them from the front, so a
        // client's calls keep their order and do not overlap.
        hold.unlock();
        task(); // tasks catch what plug-ins throw
        hold.lock();
        m_busy = false;
        if (m_tasks.empty()) {
            m_idle.notify_all();
        }
    }
}

// Counts calls into an object that may be withdrawn. A true result must be paired with one leave,
// or closeAndWait never returns; after a false one leave must not be called.
bool CallGate::enter() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_closed) {
        return false;
    }
    ++m_inFlight;
    return true;
}

void CallGate::leave() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (--m_inFlight == 0) {
        m_done.notify_all();
    }
}

// Refuses new calls first, then waits for those inside. After it returns no counted call is
// running, so the target can be released. A thread that is inside the gate must not call it.
void CallGate::closeAndWait() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_closed = true;
    m_done.wait(hold, [this] { return m_inFlight == 0; });
}

// Refuses new calls but lets running ones go on, so its return does not mean that the target is
// idle.
void CallGate::closeNoWait() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_closed = true;
}

// A snapshot: the gate may close right after, so a call into the target still needs enter.
bool CallGate::isClosed() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_closed;
}

// ---- Environment: every call goes through the gate.
std::int32_t Environment::subscribe(const zu::vor::WChar* url, std::intptr_t clientHandle,
                                    const ITEMSTATE& state, std::intptr_t& serverHandle) {
    if (!gate.enter()) {
        return wendo::k_Fail;
    }
    std::int32_t status;
    if (xt) {
        status = port->subscribe(url, clientHandle, state, serverHandle);
    } else {
        RecordCall("ICERealTime3", 4, clientHandle, state.flags);
        status = classic->Subscribe(url, clientHandle, &state, &serverHandle);
    }
    gate.leave();
    return status;
}

// On a closed gate there is nothing to end, since the target is going or gone.
void Environment::unsubscribe(std::intptr_t serverHandle) {
    if (!gate.enter()) {
        return;
    }
    if (xt) {
        port->unsubscribe(serverHandle);
    } else {
        RecordCall("ICERealTime3", 5, serverHandle, 0);
        classic->Unsubscribe(serverHandle);
    }
    gate.leave();
}

void Environment::write(std::intptr_t serverHandle, const VarData& value,
                        const zu::security::AccessTokenPtr& token) {
    if (!gate.enter()) {
        return;
    }
    if (xt) {
        port->requestDataChange(serverHandle, value, token);
    } else {
        RecordCall("ICERealTime3", 11, serverHandle, 0);
        classic->requestDataChange(serverHandle, &value, token);
    }
    gate.leave();
}

void Environment::setState(std::intptr_t serverHandle, const ITEMSTATE& state) {
    if (!gate.enter()) {
        return;
    }
    if (xt) {
        port->setState(serverHandle, state);
    } else {
        RecordCall("ICERealTime3", 7, serverHandle, state.flags);
        classic->SetState(serverHandle, &state);
    }
    gate.leave();
}

std::int32_t Environment::rights(std::intptr_t serverHandle, const zu::security::AccessTokenPtr& token,
                                 std::uint16_t& bits) {
    if (!gate.enter()) {
        return wendo::k_Fail;
    }
    std::int32_t status;
    if (xt) {
        status = port->getAccessRights(serverHandle, token, bits);
    } else {
        RecordCall("ICERealTime3", 10, serverHandle, 0);
        status = classic->getAccessRights(serverHandle, token, &bits);
    }
    gate.leave();
    return status;
}

// The browser joins the list before the gate is left. CloseEnvironment waits on that gate before
// it empties the list, so a close either finds the browser or has refused the call.
IWendoBrowser* Environment::newBrowser() {
    if (!gate.enter()) {
        return nullptr;
    }
    IWendoBrowser* browser = nullptr;
    if (xt) {
        browser = port->newBrowser();
    } else {
        RecordCall("ICERealTime3", 3, 0, 0);
        if (classic->NewBrowser(u"", &TheBrowseReceiver(), &browser) < 0) {
            browser = nullptr;
        }
    }
    if (browser != nullptr) {
        std::lock_guard<std::mutex> hold(TheRegistry().lock);
        browsers.push_back(browser);
    }
    gate.leave();
    return browser;
}

// Called after the gate has closed and emptied. The two kinds give up their target differently: an
// XT port is told to release itself, a classic one loses the reference taken at registration.
// Nulling makes a repeat harmless.
void Environment::releaseTarget() {
    if (xt) {
        if (port != nullptr) {
            port->releasePort();
        }
        port = nullptr;
    } else if (classic != nullptr) {
        classic->Release();
        classic = nullptr;
    }
}

// ---- Clients.
std::intptr_t ClientEnd::subscribe(const std::u16string& url, std::uint16_t flags, Mode mode) {
    auto s = std::make_shared<Subscription>();
    s->client = this;
    const std::intptr_t id = reinterpret_cast<std::intptr_t>(s.get());
    {
        std::lock_guard<std::mutex> hold(TheRegistry().lock);
        TheRegistry().subscriptions[id] = s;
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_subscriptions.push_back(id);
    }
    m_strand.post([s, url, flags, id, mode] {
        std::shared_ptr<Environment> environment;
        std::int32_t status = Route(url, wendo::k_ResolveSubscribe, mode, environment);
        if (status >= 0) {
            {
                // Set before the plug-in is called, so that a close from now on can mark this
                // subscription.
                std::lock_guard<std::mutex> hold(TheRegistry().lock); // a close reads it
                s->environment = environment;
            }
            ITEMSTATE state;
            std::memset(&state, 0, sizeof state);
            state.fieldMask = 1;
            state.flags = flags;
            std::intptr_t serverHandle = 0;
            status = environment->subscribe(url.c_str(), id, state, serverHandle);
            if (status >= 0) {
                std::lock_guard<std::mutex> hold(TheRegistry().lock);
                s->serverHandle = serverHandle;
                // Handle and flag are set together under the lock: Report reads the flag on
                // plug-in threads, and later tasks use the handle once it is true.
                s->answered = true;
            }
        }
        if (status < 0) {
            // Forgotten before the client hears of the failure, so reports the plug-in may still
            // send for this handle are dropped.
            Forget(s);
            Answer(s, status);
            return;
        }
        // The answer precedes the rights, because AskRights delivers the held reports and a client
        // should learn first that the subscription stands.
        Answer(s, status);
        AskRights(s);
    });
    return id;
}

// Gives no result: an unknown handle, a closed subscription or missing write rights end it
// quietly, the last being counted.
void ClientEnd::write(std::intptr_t id, const VarData& value) {
    std::shared_ptr<Subscription> s = FindSubscription(id);
    if (!s) {
        return;
    }
    m_strand.post([s, value] {
        // Checked in the task, not at the call, because an earlier task may have been the one to
        // answer or fail.
        if (!s->answered || s->closed) {
            return;
        }
        // The bits are read without the lock because AskRights, the one that changes them, runs on
        // this same strand.
        if ((s->bits & wendo::k_AccessWrite) == 0) {
            std::lock_guard<std::mutex> hold(TheRegistry().lock);
            ++TheRegistry().writesDropped;
            return;
        }
        s->environment->write(s->serverHandle, value, s->client->token());
    });
}

// Queued like write, so a state set right after subscribing reaches the environment after the
// subscription itself.
void ClientEnd::setState(std::intptr_t id, std::uint32_t fieldMask, std::uint16_t flags) {
    std::shared_ptr<Subscription> s = FindSubscription(id);
    if (!s) {
        return;
    }
    m_strand.post([s, fieldMask, flags] {
        if (!s->answered || s->closed) {
            return;
        }
        ITEMSTATE state;
        std::memset(&state, 0, sizeof state);
        state.fieldMask = fieldMask;
        state.flags = flags;
        s->environment->setState(s->serverHandle, state);
    });
}

void ClientEnd::unsubscribe(std::intptr_t id) {
    std::shared_ptr<Subscription> s = FindSubscription(id);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_subscriptions.erase(std::remove(m_subscriptions.begin(), m_subscriptions.end(), id),
                              m_subscriptions.end());
    }
    if (!s) {
        return;
    }
    m_strand.post([s] {
        // Read before Forget, which sets closed; asked afterwards it would be false and the
        // environment would not hear of the end. Forgetting first also means that reports sent
        // during the plug-in's Unsubscribe go nowhere.
        const bool live = s->answered && !s->closed;
        Forget(s);
        if (live) {
            s->environment->unsubscribe(s->serverHandle);
        }
    });
}

// Works on the caller's thread and not on the strand, so it blocks until the plug-in has listed
// everything. Entries gathered before a failure stay in the list.
std::int32_t ClientEnd::browse(const std::u16string& url, std::vector<wendotest::BrowseEntry>& entries) {
    entries.clear();
    zu::vor::WideString process;
    const std::int32_t parsed = zu::vor::wurlparse::extractProcess(url.c_str(), process);
    if (parsed < 0) {
        return wendo::k_Fail;
    }
    // A URL that parses but names no process is the root: its entries are the registered
    // processes, and no plug-in is called.
    if (process.empty()) {
        std::lock_guard<std::mutex> hold(TheRegistry().lock);
        for (auto& p : TheRegistry().processes) {
            wendotest::BrowseEntry entry;
            entry.name = p->name;
            entries.push_back(entry);
        }
        return wendo::k_OK;
    }
    std::shared_ptr<Environment> environment;
    std::int32_t status = Route(url, wendo::k_ResolveBrowse, m_mode, environment);
    if (status < 0) {
        return status;
    }
    IWendoBrowser* browser = environment->newBrowser();
    if (browser == nullptr) {
        return wendo::k_Fail;
    }
    // newBrowser has left the gate again, so a close may have come in between. Entering once more
    // holds off a close for the whole listing.
    if (environment->gate.enter()) {
        status = browser->SetCurrentFolder(url.c_str());
        while (status >= 0) {
            BROWSEITEM item;
            // Cleared each round, so fields that Next leaves alone read as zero and the texts
            // freed in the last round are not freed again.
            std::memset(&item, 0, sizeof item);
            // A negative result ends the listing and is not passed on; the status stays that of
            // SetCurrentFolder.
            if (browser->Next(0x1u | 0x20u | 0x40u | 0x80u, &item) < 0) {
                break;
            }
            wendotest::BrowseEntry entry;
            if ((item.fieldMask & 0x1u) != 0) {
                entry.name = Text(item.name);
            }
            entry.kind = item.kind;
            entry.typeCode = item.typeCode;
            entry.accessRights = item.accessRights;
            entries.push_back(entry);
            WendoFreeText(item.name);
            WendoFreeBuffer(item.value);
        }
        bool held = false;
        {
            std::lock_guard<std::mutex> hold(TheRegistry().lock);
            auto it = std::find(environment->browsers.begin(), environment->browsers.end(), browser);
            // Whoever takes the browser off the list releases it, which keeps it to one release
            // between this code and CloseEnvironment.
            held = it != environment->browsers.end();
            if (held) {
                environment->browsers.erase(it);
            }
        }
        if (held) {
            browser->Release();
        }
        environment->gate.leave();
    } else {
        status = wendo::k_Fail; // closed: its close released the browser
    }
    return status;
}

void ClientEnd::shutdown() {
    std::vector<std::intptr_t> open;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Iterates over a copy, because unsubscribe takes m_lock and edits the list.
        open = m_subscriptions;
    }
    for (std::intptr_t id : open) {
        unsubscribe(id);
    }
    // The unsubscribes are just queued above; waiting lets the plug-ins be told before the client
    // goes away.
    m_strand.waitIdle();
}

} // namespace wendort

using namespace wendort;

namespace {
// The pairs nest; the outermost starts and stops the front end. Start-ups and clean-ups are
// serialised so that a stop never meets a start.
std::mutex& SocketLayerLock() {
    // Not destroyed, so a clean-up made during static destruction still finds a mutex.
    static std::mutex* lock = new std::mutex;
    return *lock;
}
} // namespace

bool operator==(const IID& a, const IID& b) noexcept {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

extern "C" {

std::int32_t WendoSocketStartup() {
    // Held until the front end has started, so a second caller does not return before it runs. The
    // registry's lock is let go first, leaving other threads free to use the registry meanwhile.
    std::lock_guard<std::mutex> layer(SocketLayerLock());
    bool first;
    {
        std::lock_guard<std::mutex> hold(TheRegistry().lock);
        // The old count decides: 0 to 1 starts the front end, 1 to 2 just counts. The clean-up
        // mirrors this and stops it on the way from 1 to 0.
        first = TheRegistry().socketDepth++ == 0;
    }
    if (first) {
        StartFrontEnd();
    }
    return wendo::k_OK;
}

std::int32_t WendoSocketCleanup() {
    std::lock_guard<std::mutex> layer(SocketLayerLock());
    bool last;
    {
        std::lock_guard<std::mutex> hold(TheRegistry().lock);
        if (TheRegistry().socketDepth == 0) {
            return wendo::k_Fail; // a cleanup without its start-up
        }
        last = --TheRegistry().socketDepth == 0;
    }
    if (last) {
        StopFrontEnd();
    }
    return wendo::k_OK;
}

std::int32_t CreateWendoClassifieds(IWendoClassifieds** classifieds) {
    if (classifieds == nullptr) {
        return wendo::k_Fail;
    }
    std::int32_t status;
    if (InjectedFailure("CreateWendoClassifieds", status)) {
        *classifieds = nullptr;
        return status;
    }
    *classifieds = new Classifieds;
    return wendo::k_OK;
}

// The output is nulled before anything can fail, and an armed failure comes before the argument
// checks. A name already in use is accepted, and Route then prefers the later one.
std::int32_t RegisterControlEnvTQ2(const zu::vor::WChar* environmentName,
                                   const zu::vor::WChar* /*serviceName*/, const zu::vor::WChar* /*version*/,
                                   ICERealTime3* environment, IWendoCERegistration** registration,
                                   std::int32_t /*kind*/) {
    if (registration == nullptr) {
        return wendo::k_Fail;
    }
    *registration = nullptr;
    std::int32_t status;
    if (InjectedFailure("RegisterControlEnvTQ2", status)) {
        return status;
    }
    if (environment == nullptr || environmentName == nullptr) {
        return wendo::k_Fail;
    }
    auto e = std::make_shared<Environment>();
    e->name = environmentName;
    e->classic = environment;
    // Kept until releaseTarget, which runs when the registration is closed.
    environment->AddRef();
    {
        std::lock_guard<std::mutex> hold(TheRegistry().lock);
        TheRegistry().environments.push_back(e);
    }
    *registration = new CERegistration(e);
    return wendo::k_OK;
}

// The registration is just checked for null and not stored; each call makes a new receiver, whose
// one reference belongs to the caller.
std::int32_t GetRealTimeReceiver(IWendoCERegistration* registration, IWendoCEReceiver** receiver) {
    if (receiver == nullptr) {
        return wendo::k_Fail;
    }
    *receiver = nullptr;
    std::int32_t status;
    if (InjectedFailure("GetRealTimeReceiver", status)) {
        return status;
    }
    if (registration == nullptr) {
        return wendo::k_Fail;
    }
    *receiver = new CEReceiver;
    return wendo::k_OK;
}

std::int32_t RegisterProcess(const zu::vor::WChar* processName, const zu::vor::WChar* /*serviceName*/,
                             const zu::vor::WChar* /*version*/, IPMProcess* process,
                             IWendoProcessRegistration** registration) {
    if (registration == nullptr) {
        return wendo::k_Fail;
    }
    *registration = nullptr;
    std::int32_t status;
    if (InjectedFailure("RegisterProcess", status)) {
        return status;
    }
    if (process == nullptr || processName == nullptr || *processName == 0) {
        return wendo::k_Fail;
    }
    // Names compare without regard to ASCII case, so "Plant" is refused while "PLANT" is
    // registered. Once EndRegistration has run, the name is free again.
    if (FindProcess(processName)) {
        return wendo::k_AlreadyRegistered;
    }
    auto p = std::make_shared<Registry::Process>();
    p->name = processName;
    p->object = process;
    p->gate = std::make_shared<CallGate>();
    process->AddRef();
    {
        std::lock_guard<std::mutex> hold(TheRegistry().lock);
        TheRegistry().processes.push_back(p);
    }
    *registration = new ProcessRegistration(p);
    return wendo::k_OK;
}

// The pointer handed out is that of the characters, while the allocation begins a header earlier,
// so the header's size is subtracted to get the address to free. Null has to be caught first, or
// the subtraction would make a bad pointer of it.
void WendoFreeText(zu::vor::WChar* text) {
    if (text != nullptr) {
        zu::vor::DLLAlloced::deallocate(reinterpret_cast<std::uint8_t*>(text) -
                                        zu::vor::osdep::k_CountedWideStringHeader);
    }
}

void WendoFreeBuffer(std::uint8_t* buffer) {
    zu::vor::DLLAlloced::deallocate(buffer);
}

} // extern "C"

namespace wendo {

// Takes no reference on the port: it must stay valid until closing the sink leads to releasePort.
// The caller gets the sink and ends it with close, not with a release.
std::int32_t RegisterXTEnvironment(const zu::vor::WChar* environmentName,
                                   const zu::vor::WChar* /*serviceName*/, IXTEnvironmentPort* port,
                                   IXTEnvironmentSink** sink) {
    if (sink == nullptr) {
        return k_Fail;
    }
    *sink = nullptr;
    if (port == nullptr || environmentName == nullptr) {
        return k_Fail;
    }
    auto e = std::make_shared<Environment>();
    e->name = environmentName;
    e->xt = true;
    e->port = port;
    {
        std::lock_guard<std::mutex> hold(TheRegistry().lock);
        TheRegistry().environments.push_back(e);
    }
    *sink = new XTSink(e);
    return k_OK;
}

} // namespace wendo

// ---- Test controls.
namespace wendotest {

namespace {

// A client that puts reports in a queue for a test to fetch. deliver comes from the strand or from
// a plug-in's thread, next from the test's, so the queue has a lock of its own.
class TestClient : public ClientEnd {
public:
    TestClient(zu::security::AccessTokenPtr token, Mode mode) : ClientEnd(token, mode) {}
    void deliver(const Report& report) override {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_reports.push_back(report);
        }
        m_arrived.notify_all();
    }
    // Waits up to the timeout for a report and takes the oldest; on a timeout it returns false and
    // leaves the argument as it was.
    bool next(Report& report, unsigned timeoutMs) {
        std::unique_lock<std::mutex> hold(m_lock);
        if (!m_arrived.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                [this] { return !m_reports.empty(); })) {
            return false;
        }
        report = m_reports.front();
        m_reports.pop_front();
        return true;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<Report> m_reports;
};

// Valid because the constructor stores a TestClient pointer as void; a pointer to another type
// stored there must not be cast back this way.
TestClient& Of(void* client) {
    return *static_cast<TestClient*>(client);
}

} // namespace

Client::Client(zu::security::AccessTokenPtr token, bool xt)
    : m_client(new TestClient(token, xt ? ClientEnd::Default : ClientEnd::Classic)) {}

Client::~Client() {
    // Must come before the delete: tasks on the strand call deliver, which needs the queue and
    // lock of TestClient, and those are destroyed before the base class.
    Of(m_client).shutdown();
    delete &Of(m_client);
}

std::intptr_t Client::subscribe(const std::u16string& url, std::uint16_t flags) {
    return Of(m_client).subscribe(url, flags);
}
void Client::write(std::intptr_t subscription, const VarData& value) {
    Of(m_client).write(subscription, value);
}
void Client::setState(std::intptr_t subscription, std::uint32_t fieldMask, std::uint16_t flags) {
    Of(m_client).setState(subscription, fieldMask, flags);
}
void Client::unsubscribe(std::intptr_t subscription) {
    Of(m_client).unsubscribe(subscription);
}
std::int32_t Client::browse(const std::u16string& url, std::vector<BrowseEntry>& entries) {
    return Of(m_client).browse(url, entries);
}
bool Client::nextReport(Report& report, unsigned timeoutMs) {
    return Of(m_client).next(report, timeoutMs);
}
// Covers work queued on the strand; a report that a plug-in sends later on its own thread is not
// waited for.
void Client::waitIdle() {
    Of(m_client).strand().waitIdle();
}

std::vector<Call> calls() {
    std::lock_guard<std::mutex> hold(TheRegistry().lock);
    return TheRegistry().calls;
}

void clearCalls() {
    std::lock_guard<std::mutex> hold(TheRegistry().lock);
    TheRegistry().calls.clear();
}

// Replaces an earlier setting for the same function instead of adding to it. The name must match
// the text that the function passes to InjectedFailure.
void failNext(const std::string& function, std::int32_t status, int count) {
    std::lock_guard<std::mutex> hold(TheRegistry().lock);
    TheRegistry().failures[function] = std::make_pair(status, count);
}

int liveClassifieds() {
    return g_liveClassifieds.load();
}

int socketDepth() {
    std::lock_guard<std::mutex> hold(TheRegistry().lock);
    return TheRegistry().socketDepth;
}

Counters counters() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    Counters c{};
    c.environments = static_cast<int>(r.environments.size());
    c.processes = static_cast<int>(r.processes.size());
    c.subscriptions = static_cast<int>(r.subscriptions.size());
    // Closed environments have left the list, so their browsers are not counted.
    for (auto& e : r.environments) {
        c.browsers += static_cast<int>(e->browsers.size());
    }
    c.writesDropped = r.writesDropped;
    c.framesRefused = r.framesRefused;
    return c;
}

void reset() {
    // Called before the lock is taken. The rest drops the registry's own shares and counts;
    // registration objects still held elsewhere keep their environment or process alive. The
    // socket depth and the count of live Classifieds objects stay as they are.
    ClearRemoteVariables();
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.calls.clear();
    r.failures.clear();
    r.environments.clear();
    r.processes.clear();
    r.subscriptions.clear();
    r.writesDropped = 0;
    r.framesRefused = 0;
}

} // namespace wendotest
