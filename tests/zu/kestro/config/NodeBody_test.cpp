// Remote nodes: the connection record a client plug-in gives for a variable outside this engine,
// the path it is asked for, and what the record's life does to its node.
#include "QuietSubsystem.h"
#include "SubsystemFakes.h"

#include "support/wiring/FakeEndPoint.h"

#include "zu/kestro/main/PlugInLoaderTest.h"
#include "zu/kestro/plugin/IRealTimeClientPlugIn.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/Wiring.h"
#include "zu/security/ACL.h"
#include "zu/vor/osdep/HostName.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {
namespace {

using main::PlugInLoaderTestAccess;
using testsupport::CallLog;
using zu::vor::WendoURL;
using Item = testsupport::FakeEndPoint<VarData, false>;

// Answers its item (or none) and logs every path it is asked for as "<name> <path>".
class FakeClient : public plugin::IRealTimeClientPlugIn {
public:
    // The item pointer may be null and can be changed later through the public field, so a test
    // can make the same plug-in refuse first and answer afterwards.
    FakeClient(Log& log, const std::string& name, IDataItem* item) : log(log), name(name), item(item) {}
    zu::vor::WideString getName() override { return zu::vor::WideString(name.c_str()); }
    plugin::PlugInType getType() override { return plugin::k_RealTimeClientPlugIn; }
    void release() override {}
    // The path is logged before onAsk runs, so a request that throws still counts in the log. The
    // out parameters are written only once onAsk has returned, and then even when the item is
    // null.
    IDataItem* getDataItem(const WendoURL& path, StreamDataType& type, std::uint32_t& flags) override {
        log.push_back(name + " " + Text(path));
        if (onAsk) {
            onAsk();
        }
        type = k_StreamVarData;
        flags = 3;
        return item;
    }

    Log& log;
    std::string name;
    IDataItem* item;
    std::function<void()> onAsk;
};

// Each test runs against a subsystem with two plug-ins, told apart by the name they log and the
// item they answer. Members are destroyed in reverse order, so the subsystem goes before the
// loader, and the loader before the plug-ins and items it was given by address.
class RemoteNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Live nodes are counted globally, so a node left by an earlier test would spoil the
        // counts here.
        ASSERT_EQ(0, LiveTreeNodes());
        loader = PlugInLoaderTestAccess::makeEmpty();
        // The plug-in under 10000 is the one asked when a request names no id or the id 0. The one
        // under 5 answers only when it is named.
        PlugInLoaderTestAccess::enterClient(*loader, 10000, &byDefault);
        PlugInLoaderTestAccess::enterClient(*loader, 5, &other);
        subsystem.reset(new QuietSubsystem());
        subsystem->loadConfiguration(loader.get());
    }
    void TearDown() override {
        // The subsystem ends while the items are still alive, because ending its records calls
        // release on them. The counts are read afterwards, when no node may be left.
        subsystem.reset();
        EXPECT_EQ(0, LiveTreeNodes());
        EXPECT_EQ(0, LiveObserverNodes());
    }

    NodeHandle resolve(const char16_t* path) { return subsystem->getNode(WendoURL(path), NodeHandle()); }

    std::uint32_t releases(const std::string& who) const {
        std::uint32_t count = 0;
        for (const testsupport::Call& c : calls.calls) {
            count += c.who == who && c.op == "release";
        }
        return count;
    }

    Log log;
    CallLog calls;
    Item item{"item", calls};
    Item otherItem{"other", calls};
    FakeClient byDefault{log, "default", &item};
    FakeClient other{log, "five", &otherItem};
    std::unique_ptr<main::PlugInLoader> loader;
    std::unique_ptr<QuietSubsystem> subsystem;
};

TEST_F(RemoteNodeTest, TheFakeProcessElementIsTakenAwayInAnyCase) {
    const std::string host = Text(zu::vor::osdep::GetCachedHostName());
    // Each row pairs the path resolved in the tree with the text the plug-in must receive. The
    // fake element takes everything before it away too: \\Other\<fake>\T is asked as T, and
    // \\.\<fake>\Other\P\T as Other\P\T without leading backslashes. With no fake element the path
    // stays absolute, and a leading dot becomes the host name.
    const struct {
        const char16_t* resolved;
        std::string asked;
    } cases[] = {
        {u"\\\\.\\__HIDDEN_ZU_FAKE_PROCESS__\\Other\\P\\T", "Other\\P\\T"},
        {u"\\\\.\\__hidden_zu_Fake_process__\\Other\\P\\T", "Other\\P\\T"},
        {u"\\\\.\\Q\\T", "\\\\" + host + "\\Q\\T"},
        {u"\\\\Other\\__HIDDEN_ZU_FAKE_PROCESS__\\T", "T"},
        {u"\\\\Other\\P\\T.V", "\\\\Other\\P\\T.V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        log.clear();
        NodeHandle leaf = resolve(c.resolved);
        ASSERT_NE(nullptr, dynamic_cast<RemoteNode*>(leaf->getBody()));
        sig::ConnectionInfo* record = nullptr;
        EXPECT_EQ(NodeBody::k_StatusDone, leaf->getBody()->getConnectionInfo(record));
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(static_cast<IDataItem*>(&item), record->owner);
        // The stream type and the flags are the values FakeClient wrote to its out parameters, so
        // they must have been copied into the record.
        EXPECT_EQ(k_StreamVarData, record->streamInfo.outputType);
        EXPECT_EQ(3u, record->streamInfo.flags);
        EXPECT_EQ((Log{"default " + c.asked}), log);
    }
}

TEST_F(RemoteNodeTest, ThePlugInOfTheIdIsAsked) {
    const struct {
        std::uint32_t id;
        const char* asked; // null: no plug-in of the id
        IDataItem* owner;
    } cases[] = {
        {0, "default", &item},
        {10000, "default", &item},
        {5, "five", &otherItem},
        {6, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        log.clear();
        // A new leaf is needed for each id. A node that already has a record returns it whatever
        // id is named, and the plug-in of the next case would not be asked.
        NodeHandle leaf = resolve(u"\\\\Other\\P\\T");
        // The start value is a non-null marker that is not dereferenced. Finding null afterwards
        // proves that the failed request wrote the out parameter.
        sig::ConnectionInfo* record = reinterpret_cast<sig::ConnectionInfo*>(0x10);
        const std::uint32_t status = leaf->getBody()->getConnectionInfo(record, c.id);
        if (c.asked == nullptr) {
            EXPECT_EQ(NodeBody::k_StatusNothing, status);
            EXPECT_EQ(nullptr, record);
            EXPECT_TRUE(log.empty());
        } else {
            EXPECT_EQ(NodeBody::k_StatusDone, status);
            ASSERT_NE(nullptr, record);
            EXPECT_EQ(c.owner, record->owner);
            EXPECT_EQ((Log{std::string(c.asked) + " \\\\Other\\P\\T"}), log);
        }
    }
}

TEST_F(RemoteNodeTest, NoDataItemKeepsNothingAndTheNextRequestAsksAgain) {
    byDefault.item = nullptr;
    NodeHandle leaf = resolve(u"\\\\Other\\P\\T");
    sig::ConnectionInfo* record = reinterpret_cast<sig::ConnectionInfo*>(0x10);
    EXPECT_EQ(NodeBody::k_StatusNothing, leaf->getBody()->getConnectionInfo(record));
    EXPECT_EQ(nullptr, record);
    // An exception from the plug-in reaches the caller instead of becoming a status. It leaves
    // nothing behind in the node either, since the next request asks again and succeeds.
    byDefault.onAsk = [] { throw std::runtime_error("unreachable"); };
    EXPECT_THROW(leaf->getBody()->getConnectionInfo(record), std::runtime_error);
    byDefault.onAsk = nullptr;
    byDefault.item = &item;
    EXPECT_EQ(NodeBody::k_StatusDone, leaf->getBody()->getConnectionInfo(record));
    EXPECT_EQ(3u, log.size()) << "each request asked";

    // Without a loader there is no plug-in at all.
    QuietSubsystem unstarted;
    // This subsystem has had no loadConfiguration call. The record still points at the one
    // obtained above, so the null check below shows that it was overwritten.
    NodeHandle alone = unstarted.getNode(WendoURL(u"\\\\Other\\P\\T"), NodeHandle());
    EXPECT_EQ(NodeBody::k_StatusNothing, alone->getBody()->getConnectionInfo(record));
    EXPECT_EQ(nullptr, record);
    EXPECT_EQ(3u, log.size());
}

TEST_F(RemoteNodeTest, AnUnconnectedRecordIsKeptButKeepsNoNode) {
    NodeHandle leaf = resolve(u"\\\\Other\\P\\T");
    const std::int32_t nodes = LiveTreeNodes();
    sig::ConnectionInfo* first = nullptr;
    sig::ConnectionInfo* second = nullptr;
    ASSERT_EQ(NodeBody::k_StatusDone, leaf->getBody()->getConnectionInfo(first));
    // The id 5 belongs to the other plug-in, but the record made by the default one is returned
    // and the log stays at one entry.
    ASSERT_EQ(NodeBody::k_StatusDone, leaf->getBody()->getConnectionInfo(second, 5));
    EXPECT_EQ(first, second) << "the record is kept, whatever plug-in is named afterwards";
    EXPECT_EQ(1u, log.size());
    EXPECT_FALSE(leaf->getBody()->isNeeded());
    EXPECT_EQ(0u, releases("item"));
    // The record does not make the node needed, so dropping the only handle deletes the node and
    // its record, and the record's end releases the item once.
    leaf.reset();
    EXPECT_GT(nodes, LiveTreeNodes()) << "the remote path went with its handle";
    EXPECT_EQ(1u, releases("item"));
    EXPECT_EQ(0u, releases("other"));
}

TEST_F(RemoteNodeTest, AConnectedRecordKeepsItsNodeAndItsEndLeavesThePeerUnlinked) {
    Item peer{"peer", calls};
    {
        // The inner block ends the only handle, so that from here on just the connection can be
        // keeping the node.
        NodeHandle leaf = resolve(u"\\\\Other\\P\\T");
        sig::ConnectionInfo* record = nullptr;
        ASSERT_EQ(NodeBody::k_StatusDone, leaf->getBody()->getConnectionInfo(record));
        ASSERT_TRUE(sig::connect(*record, peer.record, false));
        EXPECT_TRUE(leaf->getBody()->isNeeded());
    }
    Node* other = subsystem->getRootNode()->findChild(u"Other");
    ASSERT_NE(nullptr, other);
    Node* kept = other->findChild(u"P")->findChild(u"T");
    ASSERT_NE(nullptr, kept) << "the connected record keeps its node without a handle";
    EXPECT_EQ(1u, peer.record.sources->size());
    EXPECT_TRUE(peer.record.isConnected());
    EXPECT_EQ(0u, releases("item"));

    // The peer outlives the tree here. The ending record must take itself out of the peer's
    // sources, or the peer would be left pointing at a deleted record. Only the record's own item
    // is released, not the peer's.
    subsystem.reset();
    EXPECT_TRUE(peer.record.sources->empty());
    EXPECT_FALSE(peer.record.isConnected());
    EXPECT_EQ(1u, releases("item"));
    EXPECT_EQ(0u, releases("peer"));
}

TEST(RemoteNode, SeparatorZeroReadsAsBackslash) {
    // Zero stands for no separator given and is read as a backslash, while an explicit dot or
    // backslash is kept. No node is needed for this, so null is passed.
    EXPECT_EQ(u'\\', RemoteNode(nullptr, 0).getParentSep());
    EXPECT_EQ(u'.', RemoteNode(nullptr, u'.').getParentSep());
    EXPECT_EQ(u'\\', RemoteNode(nullptr, u'\\').getParentSep());
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
