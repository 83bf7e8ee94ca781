// Copying a whole engine object into another connection's store and removing the original:
// every kind the dispatchers handle, the lists in their order, and nothing left behind; and the
// kinds they refuse.
#include "zu/kestro/config/zel/Object.h"

#include "ConfigurationFixture.h"
#include "StoredBlob.h"
#include "zu/kestro/config/zel/Folder.h"
#include "zu/kestro/config/zel/Kestro.h"
#include "zu/kestro/config/zel/Monad.h"
#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/ZELException.h"

#include <set>

namespace zel = zu::kestro::config::zel;
using zu::vor::Vector;
using zu::vor::WendoURL;

namespace {

// Exercises copying, removal and creation of store objects through the generic object functions.
// The main test builds a whole engine tree, commits it, copies it through a second configuration
// and then removes the original, using sets of stored ids to tell the two trees apart. The other
// tests check that creation leaves no stray reference when it fails, and that kinds without a
// handler are refused with the handle intact. Stored ids are compared after a commit, so that step
// must come before each count.
class ObjectDispatch : public zelstore::ConfigurationFixture {
protected:
    // The element type has to be named when the items are derived handles: List<zel::Node>({line,
    // area}) turns two folders into node handles on the same store objects.
    template <class T>
    static Vector<T> List(std::initializer_list<T> items) {
        Vector<T> v;
        for (const T& t : items)
            v.push_back(t);
        return v;
    }
    // Keeps the list's order, so comparing the result checks the sequence as well as the names.
    template <class T>
    static std::vector<std::u16string> Names(const Vector<T>& nodes) {
        std::vector<std::u16string> names;
        for (const T& n : nodes)
            names.push_back(zelstore::U(n.getName()));
        return names;
    }
    static std::set<zu::vor::Guid> Stored() {
        std::set<zu::vor::Guid> ids;
        for (const ZELGUID& id : zeltest::controls().objects())
            ids.insert(zel::ToGuid(id));
        return ids;
    }
};

// Every value set here differs from what an untouched object would plausibly show, and is read
// back from the copy below. A property added to one of these kinds needs a line in both halves to
// be covered.
TEST_F(ObjectDispatch, ACopiedEngineObjectIsWholeAndTheRemovedOriginalLeavesNothing) {
    zel::Kestro kestro = zel::Kestro::create(config());
    zel::Class tag = named<zel::Class>(u"Tag");

    zel::Project project = named<zel::Project>(u"Default");
    project.setActive(true);
    project.setFlag(true);
    project.setText(u"project text");
    zu::kestro::config::DatabaseParams database;
    database.computer = u"Historian";
    database.database = u"Plant_DB";
    database.path = u"/data";
    project.setDatabase(database);
    zu::security::ACL acl(true, false);
    // The host entry makes the comparison of the copied lists cover more than the two flags. The
    // same list is used for the project and for the engine object.
    acl.addHostEntry(u"10.0.0.*", zu::security::AccessRights(1, 0));
    project.setACL(acl);
    zelstore::SetBlobBytes(project, zel::property::k_ProjectBytes1, {1, 2, 3});
    zel::ClassConfiguration classConfiguration = zel::ClassConfiguration::create(config());
    classConfiguration.setClassName(u"Tag");
    classConfiguration.setValue(VarData(5.0));
    project.setClassConfigurations(List({classConfiguration}));
    Vector<zel::SerialPort> ports;
    // The numbers run downward, so a copy that sorted its ports would show 2 before 4 and fail.
    for (std::uint32_t n : {4u, 2u}) {
        ports.push_back(zel::SerialPort::create(config()));
        zel::SerialPort::Settings settings;
        settings.field2 = u"ATZ";
        ports[ports.size() - 1].writeSettings(settings);
        ports[ports.size() - 1].setNumber({1, n});
    }
    project.setSerialPorts(ports);

    zel::Process process = named<zel::Process>(u"Plant");
    process.setLogging(true);
    process.setDeployed(true);
    process.setSaveMinutes(5);
    process.setPeriod(2.5);
    process.setPlugInName(u"ZEL");
    process.setText(u"process text");
    // Process has a text of its own that hides the one in Node, and the qualified call reaches the
    // hidden one. Two different strings show that the copy keeps both apart.
    process.Node::setText(u"node text");
    // Written through the raw interface as the test sets this flag without a setter. The copy is
    // expected to read false, so a copy that began to carry the flag would fail the check below.
    ASSERT_EQ(0, process.getInterface()->SetI32(zel::property::k_ProcessEventLogging, 1));
    zel::Folder line = named<zel::Folder>(u"Line");
    zel::Folder area = named<zel::Folder>(u"Area");
    zel::Monad monad = named<zel::Monad>(u"Flow");
    monad.setClassName(u"Tag");
    monad.setState(VarData(7.0));
    Vector<zel::Connection> connections;
    for (const char16_t* path : {u"\\\\.\\Plant\\Line\\Flow", u"\\\\.\\Plant\\Area"}) {
        connections.push_back(zel::Connection::create(config()));
        connections[connections.size() - 1].setFirstURL(WendoURL(path));
        // The connection points back at the monad that will list it, which makes a circle the copy
        // has to follow without looping or copying the monad twice.
        connections[connections.size() - 1].setMonad(monad);
    }
    monad.setConnections(connections);
    // Parent links and child lists are set separately, in both directions, because the checks read
    // the tree both ways: down through getChildren and up through getParent and getPath.
    monad.setParent(line);
    line.setChildren(List<zel::Node>({monad}));
    line.setParent(process);
    area.setParent(process);
    // Line comes before Area, the reverse of alphabetical order, so the name check below can tell
    // the list's order from a sorted one.
    process.setChildren(List<zel::Node>({line, area}));

    kestro.setACL(acl);
    kestro.setClasses(List({tag}));
    kestro.setProjects(List({project}));
    kestro.setProcesses(List({process}));
    config().commit();
    // Taken before the copy exists, this set is what later separates originals from copies.
    const std::set<zu::vor::Guid> originals = Stored();
    // One engine object, class, project, class configuration, process and monad make 6; two ports,
    // two folders and two connections make 6 more.
    ASSERT_EQ(12u, originals.size());

    {
        // The second configuration lives in this block only, so its handles are gone before the
        // originals are removed. The copies stay in the store after it ends, as the count of 24
        // shows.
        zel::Configuration target;
        const zel::Kestro copy(zel::copyObject(kestro, target));
        target.commit();
        EXPECT_EQ(zel::Object::k_Kestro, copy.getType());
        // The copy has a new id; sharing one with an original would make the two sets useless.
        EXPECT_EQ(0u, originals.count(copy.getID()));

        ASSERT_EQ(1u, copy.getClasses().size());
        EXPECT_EQ(u"Tag", zelstore::U(copy.getClasses()[0].getName()));

        ASSERT_EQ(1u, copy.getProjects().size());
        const zel::Project p = copy.getProjects()[0];
        EXPECT_EQ(u"Default", zelstore::U(p.getName()));
        EXPECT_TRUE(p.isActive());
        EXPECT_TRUE(p.getFlag());
        EXPECT_EQ(u"project text", zelstore::U(p.getText()));
        EXPECT_EQ(u"/data", zelstore::U(p.getDatabase().path));
        EXPECT_TRUE(acl == p.getACL());
        EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}),
                  zelstore::BlobBytes(p, zel::property::k_ProjectBytes1));
        ASSERT_EQ(1u, p.getClassConfigurations().size());
        EXPECT_EQ(5.0, p.getClassConfigurations()[0].getValue().toDouble());
        const Vector<zel::SerialPort> copiedPorts = p.getSerialPorts();
        ASSERT_EQ(2u, copiedPorts.size());
        EXPECT_EQ(4u, copiedPorts[0].getNumber().second) << "the port list lost its order";
        EXPECT_EQ(2u, copiedPorts[1].getNumber().second);
        EXPECT_EQ(u"ATZ", zelstore::U(copiedPorts[1].readSettings().field2));

        ASSERT_EQ(1u, copy.getProcesses().size());
        const zel::Process pr = copy.getProcesses()[0];
        EXPECT_EQ(zel::Object::k_Process, pr.getType());
        EXPECT_TRUE(pr.getLogging());
        EXPECT_TRUE(pr.isDeployed());
        EXPECT_FALSE(pr.getEventLogging()) << "the event-logging flag has no writer";
        EXPECT_EQ(5u, pr.getSaveMinutes());
        EXPECT_EQ(2.5, pr.getPeriod());
        EXPECT_EQ(u"ZEL", zelstore::U(pr.getPlugInName()));
        EXPECT_EQ(u"process text", zelstore::U(pr.getText()));
        EXPECT_EQ(u"node text", zelstore::U(pr.Node::getText()));
        EXPECT_TRUE(acl == copy.getACL());
        const Vector<zel::Node> children = pr.getChildren();
        EXPECT_EQ((std::vector<std::u16string>{u"Line", u"Area"}), Names(children));
        EXPECT_EQ(zel::Object::k_Folder, children[0].getType());
        // Area is the second child, and its parent must be the copied process, not the one it was
        // copied from.
        EXPECT_EQ(pr.getID(), children[1].getParent().getID());
        const zel::Monad m(children[0].getChildren()[0]);
        // Both trees have the same names, so this text would be equal even if the copy hung below
        // the original folder. The comparison of ids that follows is what tells them apart.
        EXPECT_EQ(u"\\\\.\\Plant\\Line\\Flow", zelstore::U(m.getPath().toString()));
        EXPECT_EQ(children[0].getID(), m.getParent().getID()) << "the copy's parent is the original";
        EXPECT_EQ(u"Tag", zelstore::U(m.getClassName()));
        EXPECT_EQ(7.0, m.getState().toDouble());
        const Vector<zel::Connection> copiedConnections = m.getConnections();
        ASSERT_EQ(2u, copiedConnections.size());
        EXPECT_EQ(WendoURL(u"\\\\.\\Plant\\Area"), copiedConnections[1].getFirstURL());
        // The back reference has to be moved to the new monad; carried over unchanged, it would
        // point into the tree that is removed next.
        EXPECT_EQ(m.getID(), copiedConnections[0].getMonad().getID());
    }
    const std::set<zu::vor::Guid> withCopies = Stored();
    // 12 originals and 12 copies. The monad is reachable from its folder and from two connections,
    // so a copy made per reference would push the count above 24.
    ASSERT_EQ(24u, withCopies.size());

    // A second handle on the same object: removeObject empties the handle it is given, and the
    // checks look at this one.
    zel::Object original = kestro;
    zel::removeObject(original);
    EXPECT_EQ(zu::vor::Guid(), original.getID());
    EXPECT_EQ(nullptr, original.getInterface().get());
    config().commit();
    const std::set<zu::vor::Guid> left = Stored();
    EXPECT_EQ(12u, left.size());
    // A count of 12 alone could hide a mixture of both trees. With no original among them, those
    // left are the 12 copies.
    for (const zu::vor::Guid& id : left)
        EXPECT_EQ(0u, originals.count(id)) << "an original was left behind";
}

TEST_F(ObjectDispatch, CreatesObjectsOfAClassWithOneReferenceEach) {
    // The test compares with a starting count because the fixture holds references of its own.
    const std::uint32_t before = c.liveReferences();
    {
        const zel::Object created = zel::Object::create(config(), zel::KstMonadID);
        EXPECT_EQ(zel::Object::k_Monad, created.getType());
        EXPECT_NE(zu::vor::Guid(), created.getID());
        EXPECT_EQ(before + 1, c.liveReferences());
    }
    EXPECT_EQ(before, c.liveReferences());
    // The first failure comes before an object exists, the second after one was created. In the
    // second case creation has already been given a reference and must release it before it
    // throws.
    for (const char* method : {"IzelStorage::CreateInstance", "IzelObject::GetID"}) {
        c.failCall(method, 1, static_cast<std::int32_t>(0x80004005u), 0);
        try {
            zel::Object::create(config(), zel::KstMonadID);
            ADD_FAILURE() << method << ": not reported";
        } catch (const zel::ZELException& e) {
            EXPECT_STREQ("zu/kestro/config/zel/Object", e.file) << method;
        }
        EXPECT_EQ(before, c.liveReferences()) << method << ": a reference was left";
    }
}

TEST_F(ObjectDispatch, RefusesKindsItCannotHandle) {
    // The object exists in the store, but its class GUID belongs to no kind the engine has.
    const zu::vor::Guid unknown = made(0x61, zel::ToGuid(zeltest::guid(0xC1)));
    zel::Object stranger = config().getObject(unknown);
    EXPECT_THROW(zel::copyObject(stranger, config()), zel::Object::TypeError);
    EXPECT_THROW(zel::removeObject(stranger), zel::Object::TypeError);

    // The two dispatchers differ here: a plain node cannot be copied, but it can be removed, as
    // the end of this test shows.
    zel::Node plain = zel::Node::create(config(), zel::KstNodeID);
    EXPECT_THROW(zel::copyObject(plain, config()), zel::Object::TypeError) << "a plain node was copied";

    // Two failures are scripted, one for the kind read of each call below. Removal would otherwise
    // accept this node, so its TypeError shows that an unreadable kind is refused like an unknown
    // one.
    c.failCall("IzelObject::GetGuid", 2, static_cast<std::int32_t>(0x80004005u), 0);
    EXPECT_THROW(zel::copyObject(plain, config()), zel::Object::TypeError);
    EXPECT_THROW(zel::removeObject(plain), zel::Object::TypeError);
    EXPECT_NE(zu::vor::Guid(), plain.getID()) << "a refused removal emptied the handle";

    zel::Folder child = zel::Folder::create(config());
    child.setParent(plain);
    // The child is entered in the list as well as linked to its parent, so that the removal has
    // something below the node to take along.
    plain.setChildren(List<zel::Node>({child}));
    config().commit();
    zel::removeObject(plain);
    EXPECT_EQ(zu::vor::Guid(), plain.getID());
    config().commit();
    // Three objects were stored: the stranger, the node and its folder. Removing the node took the
    // folder too, which leaves 1.
    EXPECT_EQ(1u, c.objects().size()) << "only the unknown object is left";
}

} // namespace
