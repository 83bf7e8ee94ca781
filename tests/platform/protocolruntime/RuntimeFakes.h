// Fake plug-in objects for the runtime's tests: a classic control environment, a process object
// and a browser, each recording what the runtime asked of it.
#pragma once

#include "WendoRuntime.h"
#include "wendoRuntimeTest.h"

#include "zu/vor/osdep/CountedWideString.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace runtimefakes {

// Reference counting for fakes that live as test members or locals: Release never deletes. The
// count starts at 1 for the test's own reference, so a count back at 1 proves that the runtime has
// let go of the object, which must outlive the runtime's references.
template <typename I>
class Counted : public I {
public:
    std::int32_t QueryInterface(const IID& iid, void** out) override {
        if (iid == IID_IUnknown) {
            *out = this;
            // A pointer handed out carries its own reference, which the caller has to release.
            this->AddRef();
            return 0;
        }
        *out = nullptr;
        return wendo::k_NoInterface;
    }
    std::uint32_t AddRef() override { return ++count; }
    std::uint32_t Release() override { return --count; } // the test owns the object
    std::atomic<std::uint32_t> count{1};

protected:
    // Protected and not virtual, so nobody can delete a fake through a Counted pointer.
    ~Counted() = default;
};

// Hands out names in order whatever folder is set; folder only records what the runtime asked for.
class Browser final : public Counted<IWendoBrowser> {
public:
    std::vector<std::u16string> names;
    std::u16string folder;
    std::size_t position = 0;
    std::int32_t SetCurrentFolder(const zu::vor::WChar* path) override {
        folder = path;
        // One browser object serves every NewBrowser call, so without this rewind a second browse
        // would start at the end of the list.
        position = 0;
        return 0;
    }
    std::int32_t GetCurrentFolder(zu::vor::WChar** out) override {
        *out = zu::vor::osdep::AllocCountedWideString(folder.c_str());
        return 0;
    }
    std::int32_t Next(std::uint32_t mask, BROWSEITEM* item) override {
        if (position >= names.size()) {
            return wendo::k_NoMoreItems;
        }
        // The name is allocated only when bit 0 of mask asks for it. fieldMask is added to and
        // never cleared, so the caller must pass it initialised.
        if ((mask & 1u) != 0) {
            item->name = zu::vor::osdep::AllocCountedWideString(names[position].c_str());
            item->fieldMask |= 1u;
        }
        item->kind = 4;
        item->fieldMask |= 0x80u;
        ++position;
        return 0;
    }
};

// A classic environment whose rights and blocking a test sets.
class Environment final : public Counted<ICERealTime3> {
public:
    // Both are set by registerAs and hold references that close gives back.
    IWendoCERegistration* registration = nullptr;
    IWendoCEReceiver* receiver = nullptr;
    // Bit 0 lets values through and bit 1 lets writes through, so 3 grants both.
    std::atomic<std::uint16_t> bits{3};
    std::atomic<bool> publishWhileMade{false};
    // Publishes the state of a variable that holds no value yet (quality "no known value").
    std::atomic<bool> publishNoValueWhileMade{false};
    std::atomic<bool> closed{false};
    std::atomic<int> callsAfterClose{0};
    Browser browser;

    // Guards the plain fields below, which runtime threads change. A test may read them without it
    // once waitIdle has returned.
    std::mutex lock;
    std::condition_variable changed;
    bool holdSubscribe = false; // Subscribe waits until cleared
    bool inSubscribe = false;
    std::vector<VarData> writes;
    std::vector<bool> writesHadToken;
    std::vector<std::intptr_t> unsubscribed;

    void registerAs(const zu::vor::WChar* name) {
        RegisterControlEnvTQ2(name, u"fervsrv", u"5.5.0.49152", this, &registration, 1);
        GetRealTimeReceiver(registration, &receiver);
    }
    // closed is set only after Close has returned, because a call still running during Close is
    // legitimate and must not be counted.
    void close() {
        registration->Close();
        closed = true;
        registration->Release();
        receiver->Release();
        registration = nullptr;
        receiver = nullptr;
    }
    void called() {
        if (closed) {
            ++callsAfterClose;
        }
    }

    std::int32_t NewBrowser(const zu::vor::WChar*, IWendoBrowserReceiver* receiver,
                            IWendoBrowser** out) override {
        called();
        if (receiver == nullptr) {
            return wendo::k_Fail; // a browser keeps a reference to its receiver
        }
        // The reference is for the caller; the count returns to 1 when the runtime releases the
        // browser.
        browser.AddRef();
        *out = &browser;
        return 0;
    }
    // Waits first if told to, then publishes, and only then hands out the server handle, so
    // reports can come before the subscription is answered. The server handle is the client handle
    // plus one, which lets a test tell the two apart: 5 gives 6.
    std::int32_t Subscribe(const zu::vor::WChar*, std::intptr_t clientHandle, const ITEMSTATE*,
                           std::intptr_t* serverHandle) override {
        called();
        {
            std::unique_lock<std::mutex> hold(lock);
            inSubscribe = true;
            changed.notify_all();
            // The wait gives up the lock, so a test can clear holdSubscribe, and must then notify.
            changed.wait(hold, [this] { return !holdSubscribe; });
            inSubscribe = false;
        }
        // The lock is no longer held here, so the receiver may call back into this object.
        if (publishWhileMade) {
            const VarData value(42.0);
            const FILETIME time{0, 0};
            receiver->OnDataChange(clientHandle, 7, &value, 0xC0, 0, &time);
        }
        if (publishNoValueWhileMade) {
            const FILETIME time{0, 0};
            // Bit 0 of the mask marks a value: 7 above has it, 0xA does not, which fits the null
            // value.
            receiver->OnDataChange(clientHandle, 0xA, nullptr, 0x40, 0, &time);
        }
        *serverHandle = clientHandle + 1;
        return 0;
    }
    std::int32_t Unsubscribe(std::intptr_t serverHandle) override {
        called();
        std::lock_guard<std::mutex> hold(lock);
        unsubscribed.push_back(serverHandle);
        return 0;
    }
    // Records nothing, so a write that came this way instead of through the token form would leave
    // writes empty.
    std::int32_t RequestDataChange(std::intptr_t, const VarData*) override {
        called();
        return 0;
    }
    std::int32_t SetState(std::intptr_t, const ITEMSTATE*) override {
        called();
        return 0;
    }
    std::int32_t GetAccessRights(std::intptr_t, std::uint32_t*, zu::security::IAccessToken*,
                                 std::uint16_t*) override {
        return wendo::k_NotImplemented;
    }
    std::int32_t OnConnectionChange(IHosts*) override { return 0; }
    std::int32_t getAccessRights(std::intptr_t, zu::security::AccessTokenPtr, std::uint16_t* out) override {
        called();
        *out = bits;
        return 0;
    }
    std::int32_t requestDataChange(std::intptr_t, const VarData* value,
                                   zu::security::AccessTokenPtr token) override {
        called();
        std::lock_guard<std::mutex> hold(lock);
        // Both lists grow together under one lock, so an index means the same write in each.
        writes.push_back(*value);
        writesHadToken.push_back(token.get() != nullptr);
        return 0;
    }
};

// A process whose ResolveURL names environment.
class Process final : public Counted<IPMProcess> {
public:
    // Must match the name the environment registered under, or the runtime cannot find it.
    std::u16string environment = u"KestroCtrlEnv";
    IWendoProcessRegistration* registration = nullptr;
    std::vector<RUWHY> asked;
    std::int32_t NewBrowser(IWendoBrowserReceiver*, IWendoBrowser**) override {
        return wendo::k_NotImplemented;
    }
    std::int32_t ResolveURL(RUWHY why, const zu::vor::WChar* url, RURESPONSE* response) override {
        asked.push_back(why);
        // Fields that are not set below reach the runtime as zero.
        std::memset(response, 0, sizeof *response);
        response->environmentName = zu::vor::osdep::AllocCountedWideString(environment.c_str());
        response->url = zu::vor::osdep::AllocCountedWideString(url);
        return 0;
    }
    std::int32_t registerAs(const zu::vor::WChar* name) {
        return RegisterProcess(name, u"fervsrv", u"5.5.0.49152", this, &registration);
    }
    // Needs a successful registerAs. The null left behind tells a fixture that the process has
    // already ended.
    void end() {
        registration->EndRegistration();
        registration->Release();
        registration = nullptr;
    }
};

} // namespace runtimefakes
