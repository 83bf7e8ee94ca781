// The XT server library stand-in "zuqrxxts". Its entry gives the root interface, through which
// a control environment registers; the registration joins the protocol runtime as an XT
// environment, so the runtime's clients reach the environment on the runtime's threads, with
// the guarantees of a classic registration: calls of one client in order, and after close no
// call and no reference left.
//
// Threads: the root interface and the registration's operations on the engine thread; the
// runtime's port calls on the runtime's threads. The lock guards the environment reference
// and the runtime's sink; no call into the environment or the runtime is made under it.
#include "IQRXXT3.h"
#include "WendoXTPort.h"
#include "qrxxtserverTest.h"

#include "zu/vor/ExceptionBase.h"

#include <mutex>

extern "C" {
// Weak, so the module also loads where nothing defines these names. Their addresses are then null,
// which is why each call is preceded by a null test.
int zuQrxxtsTestEntry(unsigned long interfaceId, std::int32_t* code) __attribute__((weak));
void zuQrxxtsTestRecord(const char* op, const char16_t* text, std::int64_t first, std::int64_t second)
    __attribute__((weak));
void zuQrxxtsTestCount(int which, int delta) __attribute__((weak));
}

namespace zu {
namespace wendoXT {
namespace qrxServer {

namespace {

// The error codes have their top bit set and so are negative as 32-bit signed values; the tests
// for a code below 0 in this module depend on that.
constexpr std::int32_t k_Fail = vor::exception::ErrorCode(0x80004005u);
constexpr std::int32_t k_NotImplemented = vor::exception::ErrorCode(0x80004001u);
constexpr std::int32_t k_NoInterface = vor::exception::ErrorCode(0x80004002u);
constexpr std::int32_t k_InvalidArgument = vor::exception::ErrorCode(0x80070057u);

void Record(const char* op, const char16_t* text = nullptr, std::int64_t first = 0, std::int64_t second = 0) {
    if (zuQrxxtsTestRecord != nullptr) {
        zuQrxxtsTestRecord(op, text, first, second);
    }
}

// The values are passed as the which argument of zuQrxxtsTestCount, so they must keep to its
// numbering.
enum Counted { k_Roots = 0, k_Registrations = 1, k_Environments = 2 };

void Count(Counted which, int delta) {
    if (zuQrxxtsTestCount != nullptr) {
        zuQrxxtsTestCount(which, delta);
    }
}

// The receiver a browser is made for; it lives as long as the module.
class BrowseReceiver final : public IWendoBrowserReceiver {
public:
    std::int32_t QueryInterface(const IID& iid, void** out) override {
        // Success hands out the pointer without a call to AddRef, since this object keeps no
        // count.
        if (iid == IID_IUnknown || iid == IID_IWENDOBROWSERRECEIVER) {
            *out = this;
            return 0;
        }
        *out = nullptr;
        return k_NoInterface;
    }
    // The constant 1 means no Release can destroy the object, which has static storage and must
    // not be deleted.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
};

BrowseReceiver g_browseReceiver;

// Joins two directions: reports from the engine go to the runtime's sink, requests from the
// runtime go to the environment. Two parties share its lifetime through the count, the holder of
// the RegistrationPtr and the runtime's port, and either may let go first.
class Registration final
    : public vor::RefCountedImplementation<IQRXXTRegistration, vor::RefCountedThreadSafePolicy>,
      public wendo::IXTEnvironmentPort {
public:
    explicit Registration(const ControlEnvironmentPtr& environment) : m_environment(environment) {
        Count(k_Registrations, +1);
        Count(k_Environments, +1);
    }
    ~Registration() override {
        // dropEnvironment has already counted the reference down if it took it, so the decrement
        // here is only for one still held. Each +1 of the constructor thus meets exactly one -1.
        if (m_environment) {
            Count(k_Environments, -1);
        }
        Count(k_Registrations, -1);
    }

    // Joins the runtime; the runtime's port holds a reference to the registration until it
    // lets the port go.
    std::int32_t start(const vor::WideString& name, const vor::WideString& service) {
        // The port's own reference, taken before the runtime sees the pointer and given back in
        // releasePort. With the caller's reference the count goes from 1 to 2.
        addRef();
        wendo::IXTEnvironmentSink* sink = nullptr;
        const std::int32_t status = wendo::RegisterXTEnvironment(name.c_str(), service.c_str(), this, &sink);
        // On failure the port's reference is taken back here, so the count returns from 2 to 1; a
        // failed RegisterXTEnvironment must therefore not call releasePort as well. A non-negative
        // status without a sink becomes k_Fail, so that the caller's test for a negative code
        // catches it.
        if (status < 0 || sink == nullptr) {
            dropEnvironment();
            release();
            return status < 0 ? status : k_Fail;
        }
        std::lock_guard<std::mutex> hold(m_lock);
        m_sink = sink;
        return 0;
    }

    // ---- IQRXXTRegistration, engine thread.
    void dataChange(std::intptr_t clientHandle, std::uint32_t mask, const VarData* value,
                    std::uint64_t quality, const vor::StatusChain& status, const vor::AbsTime* time,
                    vor::StatusChain& result) override {
        // Going through the unsigned type keeps the recorded value positive: code 0x80004005 is
        // logged as 2147500037, not sign-extended to -2147467259.
        const std::uint32_t word = static_cast<std::uint32_t>(status.getCode());
        Record("dataChange", nullptr, clientHandle, word);
        // The sink is null once close has run; the report is then dropped and the result is still
        // 0. The pointer is used after the lock is left, so this call must not overlap close; both
        // belong on the engine thread.
        if (wendo::IXTEnvironmentSink* sink = currentSink()) {
            sink->onDataChange(clientHandle, mask, value, quality, word, time);
        }
        result.reset(0);
    }
    void attributeChange(std::intptr_t clientHandle, const ITEMDETAILS& details,
                         vor::StatusChain& result) override {
        Record("attributeChange", nullptr, clientHandle);
        if (wendo::IXTEnvironmentSink* sink = currentSink()) {
            sink->onAttributeChange(clientHandle, details);
        }
        result.reset(0);
    }
    void accessChange(std::intptr_t clientHandle, vor::StatusChain& result) override {
        Record("accessChange", nullptr, clientHandle);
        if (wendo::IXTEnvironmentSink* sink = currentSink()) {
            sink->onAccessChange(clientHandle);
        }
        result.reset(0);
    }
    void serverStatus(const vor::StatusChain& status, vor::StatusChain& result) override {
        // The state is only recorded; nothing is passed on to the runtime's sink.
        Record("status", nullptr, static_cast<std::uint32_t>(status.getCode()));
        result.reset(0);
    }
    void unused6(vor::StatusChain& result) override { result.reset(k_NotImplemented); }
    void unused7(vor::StatusChain& result) override { result.reset(k_NotImplemented); }
    void unused8(vor::StatusChain& result) override { result.reset(k_NotImplemented); }
    void unused9(vor::StatusChain& result) override { result.reset(k_NotImplemented); }
    void close(vor::StatusChain& result) override {
        Record("close");
        wendo::IXTEnvironmentSink* sink = nullptr;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Taking the sink out under the lock makes a second close find null: it is recorded
            // and answers 0, but does not close the sink again.
            std::swap(sink, m_sink);
        }
        // The lock must be free here. The sink's close waits for port calls in flight, and those
        // take m_lock in currentEnvironment, so holding it would deadlock.
        if (sink != nullptr) {
            addRef(); // the runtime lets the port go inside its close
            sink->close();
            // This may drop the last reference, so no member may be touched after it; result
            // belongs to the caller.
            release();
        }
        result.reset(0);
    }
    void flush(std::int32_t which, vor::StatusChain& result) override {
        // This class queues no reports, as each goes straight to the sink, so there is nothing to
        // deliver.
        Record("flush", nullptr, which);
        result.reset(0);
    }

    // ---- wendo::IXTEnvironmentPort, runtime threads.
    std::int32_t subscribe(const vor::WChar* url, std::intptr_t clientHandle, const ITEMSTATE& state,
                           std::intptr_t& serverHandle) override {
        // The port's operations catch everything, so that no exception from the environment
        // unwinds into the runtime's threads.
        try {
            ControlEnvironmentPtr environment = currentEnvironment();
            if (!environment) {
                return k_Fail;
            }
            vor::StatusChain status;
            // A null url is passed on as an empty string. When there is no environment,
            // serverHandle keeps the caller's value, so the returned status has to be looked at
            // first.
            serverHandle = environment->subscribe(url != nullptr ? vor::WideString(url) : vor::WideString(),
                                                  clientHandle, state, status);
            return status.getCode();
        } catch (...) {
            return k_Fail;
        }
    }
    void unsubscribe(std::intptr_t serverHandle) override {
        try {
            // The port's operation returns nothing, so the environment's status ends here. After
            // dropEnvironment the call does nothing.
            if (ControlEnvironmentPtr environment = currentEnvironment()) {
                vor::StatusChain status;
                environment->unsubscribe(serverHandle, status);
            }
        } catch (...) {
        }
    }
    void requestDataChange(std::intptr_t serverHandle, const VarData& value,
                           security::AccessTokenPtr token) override {
        try {
            if (ControlEnvironmentPtr environment = currentEnvironment()) {
                vor::StatusChain status;
                environment->requestDataChange(serverHandle, value, token, status);
            }
        } catch (...) {
        }
    }
    void setState(std::intptr_t serverHandle, const ITEMSTATE& state) override {
        try {
            if (ControlEnvironmentPtr environment = currentEnvironment()) {
                vor::StatusChain status;
                environment->subscriptionAttributeChange(serverHandle, state, status);
            }
        } catch (...) {
        }
    }
    std::int32_t getAccessRights(std::intptr_t serverHandle, security::AccessTokenPtr token,
                                 std::uint16_t& bits) override {
        try {
            ControlEnvironmentPtr environment = currentEnvironment();
            // On this path bits is left unwritten; it counts only with a non-negative return.
            if (!environment) {
                return k_Fail;
            }
            vor::StatusChain status;
            bits = environment->getAccessRights(serverHandle, token, status);
            return status.getCode();
        } catch (...) {
            return k_Fail;
        }
    }
    IWendoBrowser* newBrowser() override {
        try {
            ControlEnvironmentPtr environment = currentEnvironment();
            if (!environment) {
                return nullptr;
            }
            vor::StatusChain status;
            IWendoBrowser* browser = environment->newBrowser(vor::WideString(), g_browseReceiver, status);
            // A browser returned along with a negative status still carries a reference for the
            // caller, so it is released here rather than leaked.
            if (status.getCode() < 0 && browser != nullptr) {
                browser->Release();
                browser = nullptr;
            }
            return browser;
        } catch (...) {
            return nullptr;
        }
    }
    void releasePort() override {
        // The environment goes first, because release may destroy this object. release gives back
        // the reference that start took.
        dropEnvironment();
        release();
    }

private:
    wendo::IXTEnvironmentSink* currentSink() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_sink;
    }
    // Returns a counted copy, which keeps the environment alive through the caller's call even if
    // dropEnvironment runs on another thread meanwhile.
    ControlEnvironmentPtr currentEnvironment() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_environment;
    }
    // The reference goes outside the lock: it may be the environment's last.
    void dropEnvironment() {
        // Declared outside the inner block so that its destructor runs after the lock is left.
        ControlEnvironmentPtr gone;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // A repeated call leaves here, before the count is lowered a second time.
            if (!m_environment) {
                return;
            }
            gone.swap(m_environment);
        }
        Count(k_Environments, -1);
    }

    std::mutex m_lock;
    ControlEnvironmentPtr m_environment;
    // Not owned; null until start succeeds and again from close on.
    wendo::IXTEnvironmentSink* m_sink = nullptr;
};

// Holds no list of its registrations, so a registration can outlive the root that made it.
class Library final : public vor::RefCountedImplementation<IQRXXT3, vor::RefCountedThreadSafePolicy> {
public:
    Library() { Count(k_Roots, +1); }
    ~Library() override { Count(k_Roots, -1); }

    void unused2(vor::StatusChain& status) override { status.reset(k_NotImplemented); }
    void unused3(vor::StatusChain& status) override { status.reset(k_NotImplemented); }
    RegistrationPtr registerControlEnvironment(const vor::WideString& environmentName,
                                               const vor::WideString& serviceName,
                                               const vor::WideString& version,
                                               ControlEnvironmentPtr environment,
                                               vor::StatusChain& status) override {
        try {
            vor::WideString text(environmentName);
            text += u"|";
            text.append(serviceName);
            text += u"|";
            text.append(version);
            // Recorded before the arguments are checked, so refused attempts show up too. Name A,
            // service B and version 1 give the text A|B|1; the version is used for nothing else.
            Record("register", text.c_str());
            if (!environment || environmentName.empty()) {
                status.setCode(k_InvalidArgument);
                return RegistrationPtr();
            }
            Registration* registration = new Registration(environment);
            registration->addRef();
            // Adopts the reference just added. If start fails, leaving the function drops it and
            // the registration is destroyed.
            RegistrationPtr held(registration);
            const std::int32_t code = registration->start(environmentName, serviceName);
            if (code < 0) {
                status.setCode(code);
                return RegistrationPtr();
            }
            status.reset(0);
            return held;
        } catch (...) {
            status.setCode(k_Fail);
            return RegistrationPtr();
        }
    }
};

// What the entry answers when asked to give an interface of another type.
class IForeign : public vor::RefCountedInterface<IForeign> {
public:
    virtual ~IForeign() = default;
};

class Foreign final : public vor::RefCountedImplementation<IForeign, vor::RefCountedThreadSafePolicy> {};

} // namespace

// Exported because the module is built to be looked up by k_GetInterfaceSymbol. Changing the
// namespace, the name or the parameter types changes the mangled name and breaks that lookup.
__attribute__((visibility("default"))) vor::IRefCounted* GetInterface(unsigned long interfaceId,
                                                                      vor::StatusChain& status) {
    try {
        std::int32_t code = k_Fail;
        // Without the test hook the answer is 0, the normal course. code starts as k_Fail and
        // matters only for Entry::Fails.
        const int answer = zuQrxxtsTestEntry != nullptr ? zuQrxxtsTestEntry(interfaceId, &code) : 0;
        switch (static_cast<qrxxttest::Entry>(answer)) {
        case qrxxttest::Entry::Foreign:
            status.reset(0);
            return new Foreign;
        case qrxxttest::Entry::Empty:
            status.reset(0);
            return nullptr;
        case qrxxttest::Entry::Fails:
            status.setCode(code);
            // The object comes with a negative status, so a caller that looks only at the status
            // would leak it.
            return new Library;
        case qrxxttest::Entry::Normal:
            break;
        }
        // Reached only for the normal answer; the armed answers above disregard the id. An id of
        // 2001, for example, gives null with 0x80004002.
        if (interfaceId != k_QRXXT3InterfaceID) {
            status.setCode(k_NoInterface);
            return nullptr;
        }
        status.reset(0);
        return new Library;
    } catch (...) {
        status.setCode(k_Fail);
        return nullptr;
    }
}

} // namespace qrxServer
} // namespace wendoXT
} // namespace zu
