// Doubles and a fixture for the tests of the tag monad and its data items: a connection service
// that offers interface 601 or not, connections that record every call and answer as set (or
// join the tag's input item to a fake end point of the wiring, as the tree's connections do),
// and a real engine queue that the test pumps on its own thread, as the engine thread would.
#pragma once

#include "support/NoLiveValues.h"
#include "support/TextOf.h"
#include "support/monads/FakeMonadHost.h"
#include "support/monads/TagAttributeSets.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"

#include "zu/kestro/IConnect.h"
#include "zu/kestro/IConnection.h"
#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/DefaultACL.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/monads/tag/TagAttributeDictionary.h"
#include "zu/monads/tag/TagMonad.h"
#include "zu/security/ACL.h"
#include "zu/vor/Interface.h"
#include "zu/vor/WendoURL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tagtest {

using zu::kestro::IDataItem;
using zu::kestro::IRequestSource;
using zu::kestro::ISink;
using zu::kestro::ISource;
using zu::monads::tag::TagMonad;
using zu::vor::AbsTime;
using zu::vor::WendoURL;
using Command = zu::kestro::StreamBaseType::EscapeCommand;

inline std::string UrlText(const WendoURL& url) {
    return testsupport::Text(url.toString());
}

// What the fake connections and the service were asked, in order.
struct ConnectionLog {
    std::vector<std::string> calls;
    int live = 0; // connections not yet released
};

// A connection to a source: with a node, its connects join the tag's item to the node as the
// tree's connections do and answer true; without one they answer `answer`. The operation named
// by throwOn throws instead (once).
class FakeConnection : public zu::kestro::IConnection {
public:
    FakeConnection(ConnectionLog& log, IDataItem* item, IDataItem* node) : log(log), item(item), node(node) {
        ++log.live;
    }

    bool connectInput() override {
        call("connectInput");
        if (node == nullptr) {
            return answer;
        }
        if (!inputJoined) {
            inputJoined = true;
            item->connectInput(node->connectOutput(item->getSink()));
        }
        return true;
    }
    void disconnectInput() override {
        call("disconnectInput");
        if (inputJoined) {
            inputJoined = false;
            node->disconnectOutput();
            item->disconnectInput();
        }
    }
    bool connectOutput() override {
        call("connectOutput");
        return joinOutput(false);
    }
    bool connectRequestOutput() override {
        call("connectRequestOutput");
        return joinOutput(true);
    }
    void disconnectOutput() override {
        call("disconnectOutput");
        if (outputJoined) {
            outputJoined = false;
            item->disconnectOutput();
            node->disconnectInput();
        }
    }
    // A question, not recorded.
    std::uint32_t getSlaveStreamProperties() override { return slaveStreamProperties; }
    bool doesSlaveExist() override { return node != nullptr; }
    std::uint32_t getSlaveOutputStreamTypes() override { return 4; }
    void release() override {
        call("release");
        --log.live;
        delete this;
    }
    void createTag(bool) override { call("createTag"); }

    ConnectionLog& log;
    IDataItem* item;
    IDataItem* node;
    bool answer = false;
    std::string throwOn;
    std::uint32_t slaveStreamProperties = 0;
    bool inputJoined = false;
    bool outputJoined = false;

private:
    ~FakeConnection() override = default;

    void call(const char* op) {
        log.calls.push_back(op);
        if (throwOn == op) {
            throwOn.clear();
            throw std::runtime_error(op);
        }
    }
    bool joinOutput(bool request) {
        if (node == nullptr) {
            return answer;
        }
        if (!outputJoined) {
            outputJoined = true;
            if (request) {
                node->connectRequestInput(item->connectRequestOutput(node->getSink()));
            } else {
                node->connectInput(item->connectOutput(node->getSink()));
            }
        }
        return true;
    }
};

// The connection service: both forms of newConnection, the second only through interface 601
// when offered. New connections join `node` (when set), answer `answer`, and throw at `throwOn`.
class FakeConnect : public zu::kestro::IConnect2, public zu::kestro::IGetInterface {
public:
    zu::kestro::IConnection* newConnection(IDataItem* item, zu::kestro::StreamDataType type,
                                           std::uint32_t flags, const WendoURL& slavePath,
                                           const WendoURL& contextPath, bool createsTag) override {
        log.calls.push_back("new(" + std::to_string(type) + "," + std::to_string(flags) + "," +
                            UrlText(slavePath) + "," + UrlText(contextPath) + "," + (createsTag ? "1" : "0") +
                            ")");
        return made(item);
    }
    zu::kestro::IConnection* newConnection(IDataItem* item, zu::kestro::StreamDataType type,
                                           std::uint32_t flags, const WendoURL& slavePath,
                                           const WendoURL& contextPath, std::uint32_t clientPlugInId,
                                           bool createsTag) override {
        log.calls.push_back("new2(" + std::to_string(type) + "," + std::to_string(flags) + "," +
                            UrlText(slavePath) + "," + UrlText(contextPath) + "," +
                            std::to_string(clientPlugInId) + "," + (createsTag ? "1" : "0") + ")");
        return made(item);
    }
    zu::security::ACL getEffectiveACL(const WendoURL&) override {
        return zu::kestro::config::GetDefaultACL();
    }
    zu::vor::Interface* getInterface(std::uint32_t id) override {
        log.calls.push_back("getInterface(" + std::to_string(id) + ")");
        return id == zu::kestro::k_IConnect2ID && offers601 ? static_cast<zu::vor::Interface*>(this)
                                                            : nullptr;
    }

    ConnectionLog log;
    bool offers601 = true;
    IDataItem* node = nullptr;
    bool answer = false;
    std::string throwOn;
    FakeConnection* last = nullptr;

private:
    zu::kestro::IConnection* made(IDataItem* item) {
        last = new FakeConnection(log, item, node);
        last->answer = answer;
        last->throwOn = throwOn;
        return last;
    }
};

// Ends a tag through its release, as the host does.
struct TagRelease {
    void operator()(TagMonad* tag) const { tag->release(); }
};
using TagPtr = std::unique_ptr<TagMonad, TagRelease>;

// Ends an output item through its release, as the host does.
struct ItemRelease {
    void operator()(IDataItem* item) const { item->release(); }
};
using ItemPtr = std::unique_ptr<IDataItem, ItemRelease>;

// Joins up's output to down's input, as the wiring links a hop, and takes the link apart again.
inline void Join(IDataItem* up, IDataItem* down) {
    down->connectInput(up->connectOutput(down->getSink()));
}
inline void Unjoin(IDataItem* up, IDataItem* down) {
    up->disconnectOutput();
    down->disconnectInput();
}

// Attribute sets of version 2.
inline VarData V2(Entries entries) {
    VarData set = Dict(entries);
    set.set(Id(10), VarData(2.0));
    return set;
}
inline VarData Code(std::uint32_t code) {
    return VarData(static_cast<double>(code));
}

// A double tag whose source is the QRX variable \\.\Src\T, with more attributes.
inline VarData QrxTag(Entries more = {}) {
    VarData set = V2(more);
    if (!set.contains(Id(100))) {
        set.set(Id(100), Code(zu::monads::tag::k_QRXCode));
    }
    if (!set.contains(Id(101))) {
        set.set(Id(101), VarData(u"\\\\.\\Src\\T"));
    }
    if (!set.contains(Id(104))) {
        set.set(Id(104), VarData(0.0));
    }
    return set;
}

// Every test gets a fresh queue on its own thread, named by the mixin's statics, a host on it
// and a connection service.
class TagTest : public testsupport::NoLiveValues {
protected:
    TagTest()
        : queue(factory.newQueue(true, 64)), host(&factory, queue->getID(), WendoURL(u"\\\\.\\P\\Tag")) {
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(&factory);
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(queue->getID());
        host.setConnect(&connect);
        host.setNow(AbsTime(1234.5));
    }
    ~TagTest() override {
        queue->release();
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(nullptr);
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(0);
    }

    TagPtr make(const VarData& attributes, const VarData& state = VarData()) {
        return TagPtr(new TagMonad(nullptr, attributes, &host, state));
    }
    // The tag's output item, as the host asks for it.
    static ItemPtr outputOf(TagMonad& tag) { return ItemPtr(tag.getDataItem(zu::kestro::BrowseItem())); }
    // Delivers every queued message, as the engine thread does; answers how many.
    int pump() {
        int n = 0;
        while (queue->process(0)) {
            ++n;
        }
        return n;
    }
    // The low word of the quality the tag shows its readers.
    static std::uint32_t qualityOf(TagMonad& tag) {
        VarData q;
        AbsTime t;
        tag.getOutputEscape(zu::kestro::StreamBaseType::k_EscapeQuality64, q, t);
        return static_cast<std::uint32_t>(q.getUInt64Value());
    }

    zu::kestro::message::QueueFactory factory;
    zu::kestro::message::IProcessor* queue;
    testsupport::FakeMonadHost host;
    FakeConnect connect;
};

} // namespace tagtest
