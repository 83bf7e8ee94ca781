// Nodes, monads and connections in the store: the path of a node from its parent chain (also a
// chain that another client made circular), a connection's two paths and its monad, and the
// empty values of a node and a monad.
#include "zu/kestro/config/zel/Node.h"

#include "ConfigurationFixture.h"
#include "zu/kestro/config/zel/Connection.h"
#include "zu/kestro/config/zel/Folder.h"
#include "zu/kestro/config/zel/Monad.h"
#include "zu/kestro/config/zel/Process.h"
#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/ZELException.h"
#include "zu/vor/Exception.h"

namespace zel = zu::kestro::config::zel;
using zu::vor::WendoURL;
using zu::vor::WideString;

namespace {

// Builds short chains of processes, folders and monads in a test store and checks what the node
// and connection getters read back from them. Chains are linked with setParent alone, and getPath
// follows those parent links upward from the node it is called on. Bad data is written past the
// setters through the raw interface, and store failures are scripted with failCall before the call
// that is to meet them.
class StoredNodes : public zelstore::ConfigurationFixture {};

TEST_F(StoredNodes, ThePathRunsFromTheTopmostAncestorDown) {
    zel::Process process = named<zel::Process>(u"Plant");
    zel::Folder folder = named<zel::Folder>(u"Line 2");
    zel::Monad monad = named<zel::Monad>(u"Flow");
    folder.setParent(process);
    monad.setParent(folder);

    // The reference lets a process, a folder and a monad be read through the common base without
    // copying them, so the three handles must outlive the table.
    struct Case {
        const zel::Node& node;
        const char16_t* text;
        std::uint32_t elements;
    } cases[] = {
        {process, u"\\\\.\\Plant", 1},
        {folder, u"\\\\.\\Plant\\Line 2", 2},
        {monad, u"\\\\.\\Plant\\Line 2\\Flow", 3},
    };
    for (const Case& k : cases) {
        const WendoURL path = k.node.getPath();
        EXPECT_EQ(WendoURL::k_LocalMachineURL, path.getKind());
        EXPECT_EQ(k.elements, path.getElementCount());
        EXPECT_EQ(std::u16string(k.text), zelstore::U(path.toString()));
    }
    EXPECT_EQ(std::u16string(u"Line 2"), zelstore::U(monad.getPath()[1].getName()));
    // A missing parent is an error when asked for directly, yet the same process gave a
    // one-element path above, so getPath takes it as the normal end of the chain.
    EXPECT_THROW(process.getParent(), zu::vor::exception::NotFound);
}

// The walk stops at the first node it has already met. From A it finds B, then A again, so the
// path is B above A; from B it is the other way round. Without that stop the walk would not end.
TEST_F(StoredNodes, APathOverACircularChainEndsWithTheNodesFound) {
    zel::Folder a = named<zel::Folder>(u"A");
    zel::Folder b = named<zel::Folder>(u"B");
    a.setParent(b);
    b.setParent(a);
    EXPECT_EQ(std::u16string(u"\\\\.\\B\\A"), zelstore::U(a.getPath().toString()));
    EXPECT_EQ(std::u16string(u"\\\\.\\A\\B"), zelstore::U(b.getPath().toString()));

    zel::Folder self = named<zel::Folder>(u"Self");
    // The shortest circle: the node is its own parent and appears once in its path.
    self.setParent(self);
    EXPECT_EQ(std::u16string(u"\\\\.\\Self"), zelstore::U(self.getPath().toString()));
}

TEST_F(StoredNodes, AFailedNameReadEndsThePath) {
    zel::Process process = named<zel::Process>(u"Plant");
    zel::Monad monad = named<zel::Monad>(u"Flow");
    monad.setParent(process);
    c.failCall("IzelObject::GetString", 1, static_cast<std::int32_t>(0x80004005u), 1);
    try {
        monad.getPath();
        ADD_FAILURE() << "the failed read was not reported";
    } catch (const zel::ZELException& e) {
        // The message carries the store's status in hex, while the file names the helper that
        // reads a string property, not the node class.
        EXPECT_STREQ("A CzelException was encountered (0x80004005)", e.what());
        EXPECT_STREQ("zu/kestro/config/zel/GetString", e.file);
    }
    // Taking a failed parent read for a missing parent would give Flow a shortened path that looks
    // valid, so the failure has to be thrown.
    c.failCall("IzelObject::GetReference", 1, static_cast<std::int32_t>(0x80004005u), 0);
    EXPECT_THROW(monad.getPath(), zel::ZELException) << "a failed parent read is not the top";
}

TEST_F(StoredNodes, AConnectionKeepsItsPathsAsTextAndRefusesAnInvalidOne) {
    zel::Monad monad = named<zel::Monad>(u"Flow");
    zel::Connection connection = zel::Connection::create(config());
    EXPECT_THROW(connection.getMonad(), zu::vor::exception::NotFound);
    const WendoURL first(u"\\\\Host\\Plant\\Line.Flow");
    const WendoURL second(u"..\\Level");
    connection.setFirstURL(first);
    connection.setSecondURL(second);
    connection.setMonad(monad);
    EXPECT_EQ(first, connection.getFirstURL());
    EXPECT_EQ(second, connection.getSecondURL());
    // The stored text is the URL as it was given, with the dot between Line and Flow kept.
    EXPECT_EQ(std::u16string(u"\\\\Host\\Plant\\Line.Flow"),
              zelstore::U(zel::GetString(connection.getInterface(), zel::property::k_ConnectionFirstPath)));
    EXPECT_EQ(monad.getID(), connection.getMonad().getID());

    // The invalid text, with a quote that is not closed, goes in through the raw interface, so the
    // syntax error can come only from parsing at the read. The first path stays broken in the
    // second round, which reads just the second one.
    for (std::uint32_t prop : {zel::property::k_ConnectionFirstPath, zel::property::k_ConnectionSecondPath}) {
        ASSERT_EQ(0, connection.getInterface()->SetString(prop, u"\\\\Host\\'open"));
        const bool first = prop == zel::property::k_ConnectionFirstPath;
        EXPECT_THROW(first ? connection.getFirstURL() : connection.getSecondURL(),
                     zu::vor::exception::SyntaxError);
    }
}

TEST_F(StoredNodes, EmptyListsAndStatesReadAsEmptyAndCleared) {
    zel::Monad monad = named<zel::Monad>(u"Flow");
    EXPECT_EQ(0u, monad.getChildren().size());
    EXPECT_EQ(0u, monad.getConnections().size());
    EXPECT_EQ(VarData::k_Null, monad.getState().getTypeCode());
    EXPECT_EQ(VarData::k_Null, monad.getAttributes().getTypeCode());
    EXPECT_TRUE(monad.getClassName().empty());

    monad.setClassName(u"Tag");
    // 2.5 has an exact binary form, so the value read back can be compared for equality.
    monad.setState(VarData(2.5));
    EXPECT_EQ(std::u16string(u"Tag"), zelstore::U(monad.getClassName()));
    EXPECT_EQ(2.5, monad.getState().toDouble());
}

} // namespace
