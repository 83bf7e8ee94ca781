// Doubles for the server point's tests: a connection service whose connections join the point to
// a fake tag node (the wiring's fake end point, timed VarData) on demand, an observer factory
// whose observers count their releases, and a control environment that records every report.
#pragma once

#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"

#include "zu/kestro/IConnect.h"
#include "zu/kestro/IConnection.h"
#include "zu/kestro/config/DefaultACL.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/plugin/INodeObserverFactory.h"
#include "zu/kestro/plugin/WendoRTServer/IControlEnvironment.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPoint.h"
#include "zu/security/ACL.h"
#include "zu/vor/Exception.h"
#include "zu/vor/Guid.h"
#include "zu/vor/RefCounted.h"
#include "zu/vor/Vector.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pointtest {

using Node = testsupport::FakeEndPoint<VarData, true>;
using zu::kestro::plugin::WendoRTServer::ServerPoint;

// Narrows the URL's wide text one unit at a time, up to its terminating zero, so that logged paths
// compare with plain string literals.
inline std::string Text(const zu::vor::WendoURL& url) {
    const zu::vor::WideString w = url.toString();
    std::string s;
    for (const zu::vor::WChar* p = w.c_str(); *p != 0; ++p) {
        // The low byte of each unit is kept: ASCII paths come through unchanged, while a unit such
        // as 0x0141 would read as 0x41, the letter A.
        s += static_cast<char>(*p);
    }
    return s;
}

// A token whose count may go up and down on several threads, as a message carries it from the
// runtime's thread to the message thread.
class SharedToken : public zu::vor::RefCountedImplementation<zu::security::IAccessToken,
                                                             zu::vor::RefCountedThreadSafePolicy> {
public:
    explicit SharedToken(std::uint32_t address) : address(address) {}
    static zu::security::AccessTokenPtr make(std::uint32_t address) {
        SharedToken* token = new SharedToken(address);
        token->addRef();
        return zu::security::AccessTokenPtr(token);
    }
    // User, domain and groups are all empty, so the address is the one thing that tells two tokens
    // apart, and access lists are tested by host alone.
    zu::vor::Guid getUserID() const override { return zu::vor::Guid(); }
    zu::vor::Guid getDomainID() const override { return zu::vor::Guid(); }
    zu::vor::Vector<zu::vor::Guid> getGroupIDs() const override { return zu::vor::Vector<zu::vor::Guid>(); }
    std::uint32_t getAddress() const override { return address; }

private:
    std::uint32_t address;
};

// What a fake connection or service was asked, in order, across all of them.
struct Requests {
    std::vector<std::string> calls;
    int live = 0; // connections not yet released
};

// Joins the data item and the node in both directions and logs each connect and disconnect call
// before acting on it. It owns neither side, and it must end through release(): that undoes the
// joins and lowers the live count, which the destructor does not.
class FakeConnection : public zu::kestro::IConnection {
public:
    FakeConnection(Requests& requests, zu::kestro::IDataItem* item, Node* node)
        : requests(requests), item(item), node(node) {
        ++requests.live;
    }
    ~FakeConnection() override = default;

    // Answers whether the input is joined after the call. With no node, or one that has no source,
    // an unjoined input stays so and the answer is false; a second call on a joined input answers
    // true and joins nothing again.
    bool connectInput() override {
        requests.calls.push_back("connectInput");
        if (throwOnConnect) {
            throw std::runtime_error("connect failed");
        }
        if (node == nullptr || !node->hasSource() || inputJoined) {
            return inputJoined;
        }
        zu::kestro::ISource* face = node->connectOutput(item->getSink());
        // The flag goes up before the item hears of the source, so a disconnect or an exception
        // from inside that call still leaves a join that unjoinInput() can undo.
        inputJoined = true;
        item->connectInput(face);
        return true;
    }
    void disconnectInput() override {
        requests.calls.push_back("disconnectInput");
        unjoinInput();
    }
    bool connectOutput() override {
        requests.calls.push_back("connectOutput");
        return false;
    }
    bool connectRequestOutput() override {
        requests.calls.push_back("connectRequestOutput");
        if (node == nullptr || !node->hasSink() || outputJoined) {
            return outputJoined;
        }
        // The roles are the reverse of the input's: here the item is the source and the node's
        // sink receives, so the item makes the face and the node is told of it second.
        zu::kestro::IRequestSource* face = item->connectRequestOutput(node->getSink());
        outputJoined = true;
        node->connectRequestInput(face);
        return true;
    }
    void disconnectOutput() override {
        requests.calls.push_back("disconnectOutput");
        unjoinOutput();
    }
    std::uint32_t getSlaveStreamProperties() override {
        if (node == nullptr) {
            return 0;
        }
        // A sink adds 1 and 4, a source adds 2 and 8, so a node with both answers 15 and one with
        // a source alone answers 10.
        return (node->hasSink() ? 1u | 4u : 0u) | (node->hasSource() ? 2u | 8u : 0u);
    }
    bool doesSlaveExist() override { return node != nullptr; }
    std::uint32_t getSlaveOutputStreamTypes() override { return node != nullptr ? 0u : 4u; }
    // Both joins are undone first, then the count is lowered through the shared reference, and the
    // object deletes itself last. No member may be used after this call.
    void release() override {
        requests.calls.push_back("release");
        unjoinInput();
        unjoinOutput();
        --requests.live;
        delete this;
    }
    void createTag(bool creates) override {
        requests.calls.push_back(creates ? "createTag(1)" : "createTag(0)");
    }

    // The node goes or comes, as the tree's events would make the connection do.
    void unjoinInput() {
        // The flag is lowered before either side is called, so a nested call finds nothing to
        // undo. The node, as the source, lets go first and the item's sink second.
        if (inputJoined) {
            inputJoined = false;
            node->disconnectOutput();
            item->disconnectInput();
        }
    }
    void unjoinOutput() {
        // Here the item is the source, so it lets go first and the node follows.
        if (outputJoined) {
            outputJoined = false;
            item->disconnectOutput();
            node->disconnectInput();
        }
    }

    Requests& requests;
    zu::kestro::IDataItem* item;
    Node* node;
    bool inputJoined = false;
    bool outputJoined = false;
    bool throwOnConnect = false;
};

class FakeConnect : public zu::kestro::IConnect {
public:
    // Logs its arguments as one text, so a single comparison checks them all: type 3, flags 1 and
    // createsTag set read newConnection(3,1,slave,context,1), with the two paths in their places.
    zu::kestro::IConnection* newConnection(zu::kestro::IDataItem* item, zu::kestro::StreamDataType type,
                                           std::uint32_t flags, const zu::vor::WendoURL& slavePath,
                                           const zu::vor::WendoURL& contextPath, bool createsTag) override {
        requests.calls.push_back("newConnection(" + std::to_string(type) + "," + std::to_string(flags) + "," +
                                 Text(slavePath) + "," + Text(contextPath) + "," + (createsTag ? "1" : "0") +
                                 ")");
        if (throwOnNew) {
            throw zu::vor::exception::NotFound2("no connection");
        }
        last = new FakeConnection(requests, item, node);
        last->throwOnConnect = throwOnConnect;
        return last;
    }
    // Queried paths go to a list of their own, so they do not disturb the order of connection
    // calls that tests compare. The same access list answers for every path.
    zu::security::ACL getEffectiveACL(const zu::vor::WendoURL& path) override {
        aclPaths.push_back(Text(path));
        if (throwOnACL) {
            throw std::runtime_error("no list");
        }
        return acl;
    }

    Requests requests;
    Node* node = nullptr; // what new connections join
    // Still holds the address after that connection has released itself, so it may be used while
    // the connection is live and not beyond.
    FakeConnection* last = nullptr;
    zu::security::ACL acl = zu::kestro::config::GetDefaultACL();
    std::vector<std::string> aclPaths;
    bool throwOnNew = false;
    bool throwOnConnect = false;
    bool throwOnACL = false;
};

// Counts itself in on construction and out on destruction, so the counter falls to zero once the
// last reference to the last observer is gone. The reference count is not atomic, so references
// must not be taken and dropped on several threads at once.
class FakeObserver : public zu::vor::RefCountedImplementation<zu::kestro::config::INodeObserver,
                                                              zu::vor::RefCountedThreadUnsafePolicy> {
public:
    FakeObserver(int& live, const zu::vor::WendoURL& path) : live(live), path(path) { ++live; }
    ~FakeObserver() override { --live; }
    zu::vor::WendoURL getPath() const override { return path; }
    void newNode(const zu::vor::WendoURL& p) override { path = p; }

    int& live;
    zu::vor::WendoURL path;
};

class FakeObserverFactory : public zu::kestro::plugin::INodeObserverFactory2 {
public:
    zu::kestro::config::NodeObserver newNodeObserver(const zu::vor::WendoURL&,
                                                     zu::kestro::config::NodeObserverRx&) override {
        return zu::kestro::config::NodeObserver();
    }
    zu::kestro::config::INodeObserver* newNodeObserver2(const zu::vor::WendoURL& url,
                                                        zu::kestro::config::NodeObserverRx& rx) override {
        paths.push_back(Text(url));
        if (throwOnNew) {
            throw zu::vor::exception::InvalidArgument2("Bad path");
        }
        receiver = &rx;
        auto* observer = new FakeObserver(live, url);
        // The caller receives the raw pointer with one reference already counted and has to
        // release it.
        observer->addRef();
        return observer;
    }

    std::vector<std::string> paths;
    zu::kestro::config::NodeObserverRx* receiver = nullptr;
    int live = 0;
    bool throwOnNew = false;
};

// One report of a point, in a form a test compares: "data(mask,q,status,value?,time?)",
// "attr(mask,access,first,second,third,fourth)", "access", "add", "remove".
struct Report {
    std::string op;
    std::intptr_t handle = 0;
    std::uint32_t mask = 0;
    std::uint64_t quality = 0;
    std::uint32_t status = 0;
    bool hasValue = false;
    VarData value;
    bool hasTime = false;
    zu::vor::AbsTime time = zu::vor::AbsTime(0);
    ITEMDETAILS details{};
};

class RecordingEnvironment : public zu::kestro::plugin::WendoRTServer::IControlEnvironment {
public:
    void addPoint(ServerPoint& point) override {
        // Logged before the throw, so a refused point leaves an "add" report but is not found by
        // getPoint().
        add("add", point.getHandle());
        if (throwOnAdd) {
            throw std::runtime_error("add failed");
        }
        points.insert(&point);
    }
    void removePoint(ServerPoint& point) override {
        add("remove", point.getHandle());
        points.erase(&point);
    }
    ServerPoint* getPoint(std::intptr_t handle) override {
        // Counts down: set to 2, the next two lookups throw and the third searches again.
        if (throwOnGetPoint > 0) {
            --throwOnGetPoint;
            throw std::runtime_error("lookup failed");
        }
        // A handle is a point's address. It is compared with the held addresses and not
        // dereferenced, so once removePoint() has run, the old handle simply gives null.
        for (ServerPoint* p : points) {
            if (reinterpret_cast<std::intptr_t>(p) == handle) {
                return p;
            }
        }
        return nullptr;
    }
    void onDataChange(std::intptr_t handle, std::uint32_t mask, const VarData* value, std::uint64_t quality,
                      std::uint32_t status, const zu::vor::AbsTime* time) override {
        Report& r = add("data", handle);
        r.mask = mask;
        r.quality = quality;
        r.status = status;
        r.hasValue = value != nullptr;
        if (value != nullptr) {
            r.value = *value;
        }
        r.hasTime = time != nullptr;
        if (time != nullptr) {
            r.time = *time;
        }
    }
    void onAccessChange(std::intptr_t handle) override { add("access", handle); }
    void onAttributeChange(std::intptr_t handle, const ITEMDETAILS& details) override {
        add("attr", handle).details = details;
    }
    void flush() override { add("flush", 0); }

    // The reports in short form: data as "data:<mask>:<quality hex>:<status>", attributes with
    // mask 4 as "access:<bits>", other attributes as "attr:<mask hex>:<first>:<second>:<third>:<fourth>".
    std::vector<std::string> summary() const {
        std::vector<std::string> out;
        for (const Report& r : reports) {
            // A data report with mask 1, quality 0xC0 and status 0 becomes data:1:c0:0. Handle,
            // value and time are left out, so a test that cares for them reads the reports
            // themselves.
            if (r.op == "data") {
                char b[64];
                std::snprintf(b, sizeof b, "data:%u:%llx:%u", r.mask,
                              static_cast<unsigned long long>(r.quality), r.status);
                out.push_back(b);
            } else if (r.op == "attr" && r.details.fieldMask == 4) {
                out.push_back("access:" + std::to_string(r.details.accessBits));
            } else if (r.op == "attr") {
                char b[96];
                std::snprintf(b, sizeof b, "attr:%x:%x:%x:%u:%u", r.details.fieldMask, r.details.firstLimit,
                              r.details.secondLimit, r.details.thirdFlag, r.details.fourthFlag);
                out.push_back(b);
            } else {
                out.push_back(r.op);
            }
        }
        return out;
    }

    // The reference points into the vector and holds until the next add(), which may move the
    // reports.
    Report& add(const char* op, std::intptr_t handle) {
        reports.push_back(Report{});
        reports.back().op = op;
        reports.back().handle = handle;
        return reports.back();
    }

    std::vector<Report> reports;
    std::set<ServerPoint*> points;
    bool throwOnAdd = false;
    int throwOnGetPoint = 0; // the next lookups that throw
};

} // namespace pointtest
