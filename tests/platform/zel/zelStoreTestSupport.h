// What the store's tests share: entry points of the loaded modules, a holder that releases,
// and an observer that records every callback as a line of text.
#pragma once

#include "symLib.h"
#include "sysSymTbl.h"
#include "zel.h"
#include "zelImage.h"
#include "zelTest.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelsupport {

template <class F>
F entry(const char* name) {
    // This has to come before the lookup, because the symbols are there to be found only once the
    // modules are loaded.
    zeltest::controls(); // loads the modules
    void* value = nullptr;
    SYM_TYPE type;
    if (symFindByName(sysSymTbl, name, &value, &type) != OK)
        return nullptr;
    // The cast is unchecked, so F must be the pointer type that really matches the named symbol.
    // An unknown name gives null, which the caller has to test before calling.
    return reinterpret_cast<F>(value);
}

// Releases the interface it holds.
template <class T>
class Held {
public:
    Held() = default;
    // Takes over the caller's reference without adding one, so the caller must not release it as
    // well.
    explicit Held(T* p) : m_p(p) {}
    ~Held() { reset(); }
    // A copy would release the same reference a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    // Meant for calls that return an interface through a pointer. What was held is released first,
    // so it is gone even if the call then fails.
    T** out() {
        reset();
        return &m_p;
    }
    void reset() {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Skips the opening brace and keeps the first eight digits: {00000007-1111-...} becomes
// "00000007". GUIDs that differ only further on look the same in the recorded lines.
inline std::string id(const ZELGUID& g) {
    return zelimage::guidText(g).substr(1, 8);
}

// The count starts at 1 and is only kept for tests to read. Reaching zero does not delete the
// object, so whoever creates it must keep it alive for as long as callbacks can arrive.
class Recorder final : public IzelStorageObserver3 {
public:
    ZELSTATUS QueryInterface(const ZELGUID&, void** out) override {
        *out = nullptr;
        return ZEL_E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++refs; }
    std::uint32_t Release() override {
        // Notes a release that arrives between BeginNotifications3 and EndNotifications3, so that
        // a test can check for it afterwards.
        if (inBatch)
            releasedInBatch = true;
        return --refs;
    }
    ZELSTATUS BeginNotifications(std::uint32_t) override { return add("begin"); }
    ZELSTATUS EndNotifications(std::uint32_t) override { return add("end"); }
    ZELSTATUS NotifyStorageCommitted(IzelStorage*) override { return add("storage committed"); }
    ZELSTATUS NotifyObjectAdded(IzelStorage* s, IzelObject* o) override {
        // Throws before anything is recorded, so the failing callback leaves no "added" line.
        if (throwOnAdded)
            throw std::runtime_error("observer fault");
        return add("added " + objectId(s, o));
    }
    ZELSTATUS NotifyObjectRemoved(IzelStorage*, ZELGUID g, IzelEnumID*) override {
        return add("removed " + id(g));
    }
    ZELSTATUS NotifyObjectCommitted(IzelStorage* s, IzelObject* o, std::uint32_t n,
                                    std::uint32_t* props) override {
        std::string line = "committed " + objectId(s, o);
        for (std::uint32_t i = 0; i < n; ++i) {
            char hex[16];
            std::snprintf(hex, sizeof hex, " %08X", props[i]);
            line += hex;
        }
        return add(line);
    }
    ZELSTATUS NotifyClassNotFound(IzelStorage*, ZELGUID, IzelClass**) override { return 0; }
    ZELSTATUS NotifyObjectRemoving(IzelStorage* s, IzelObject* o) override {
        return add("removing " + objectId(s, o));
    }
    ZELSTATUS NotifyClassesUpgraded(IzelStorage*, std::uint32_t, std::uint32_t) override { return 0; }
    ZELSTATUS BeginNotifications3(ZELGUID g) override {
        // Set before the wait, so a release made while the callback is being held is noticed too.
        inBatch = true;
        std::unique_lock<std::mutex> lock(m);
        // Waiting gives up m, so other threads can still record or take lines. To let the callback
        // go on, a test clears hold under m and notifies cv; it can then wait on the same cv for
        // entered.
        cv.wait(lock, [&] { return !hold; });
        lines.push_back("begin3 " + id(g));
        entered = true;
        cv.notify_all();
        return 0;
    }
    ZELSTATUS EndNotifications3(ZELGUID g) override {
        add("end3 " + id(g));
        inBatch = false;
        return 0;
    }

    // Swapping empties the list under the lock, so each call returns just the lines recorded since
    // the one before.
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(m);
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    std::atomic<std::uint32_t> refs{1};
    std::atomic<bool> inBatch{false};
    std::atomic<bool> releasedInBatch{false};
    bool throwOnAdded = false;
    // While hold is set, BeginNotifications3 waits.
    bool hold = false;
    bool entered = false;
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> lines;

private:
    ZELSTATUS add(const std::string& line) {
        std::lock_guard<std::mutex> lock(m);
        lines.push_back(line);
        return 0;
    }
    // The object is read back through the storage it came with, which must be the observer's.
    static std::string objectId(IzelStorage* s, IzelObject* o) {
        ZELGUID g{};
        // A null storage or a failing GetID turns into "?" in the line, so the mistake shows up in
        // the comparison of lines.
        if (!s || o->GetID(&g) != 0)
            return "?";
        return id(g);
    }
};

} // namespace zelsupport
