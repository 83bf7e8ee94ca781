// The default configuration, the seed from which the storage service stand-in makes its store
// when it has none (runtime/c/zu-rt/zel/seed.zel). It is written here through the storage
// binding's own wrappers, so that every stored value is in its real stored form; the test fails
// when what it writes differs from the checked-in file. To make the file again after a change:
//
//   tools/make-seed
//
// which runs this test with ZU_WRITE_SEED naming the file to write.
#include "ConfigurationDouble.h"
#include "support/monads/TagAttributeSets.h"
#include "zu/kestro/config/zel/ConfigurationFixture.h"
#include "zu/kestro/config/zel/Connection.h"
#include "zu/kestro/config/zel/Folder.h"
#include "zu/kestro/config/zel/Kestro.h"
#include "zu/kestro/config/zel/Monad.h"
#include "zu/kestro/config/zel/Process.h"
#include "zu/kestro/config/zel/Project.h"
#include "zu/kestro/monad/AttributeError.h"
#include "zu/kestro/plugin/zel/PlugInManager.h"
#include "zu/monads/tag/TagAttributeDictionary.h"
#include "zu/monads/tag/TagMonadClass.h"
#include "zu/security/AccessRights.h"
#include "zu/vor/WendoURL.h"

#include "zelImage.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace zel = zu::kestro::config::zel;
namespace tag = zu::monads::tag;
using tagtest::Dict;
using tagtest::Id;

namespace {

VarData Code(std::uint32_t code) {
    return VarData(static_cast<double>(code));
}

// A memory tag of the prototype's data type.
VarData MemoryTag(const VarData& prototype) {
    return Dict({{Id(tag::k_VersionAttribute), VarData(2.0)},
                 {Id(tag::k_SourceTypeAttribute), Code(tag::k_MemoryCode)},
                 {Id(tag::k_PrototypeAttribute), prototype}});
}

// A memory tag that takes its saved value again at the next start.
VarData SavedMemoryTag(const VarData& prototype) {
    VarData set = MemoryTag(prototype);
    set.set(Id(tag::k_InitializeAttribute), Code(tag::k_StateCode));
    return set;
}

// A double tag whose source is another tag of this engine, read as it changes.
VarData SourcedTag(const char16_t* source) {
    return Dict({{Id(tag::k_VersionAttribute), VarData(2.0)},
                 {Id(tag::k_SourceTypeAttribute), Code(tag::k_QRXCode)},
                 {Id(tag::k_QRXSourceAttribute), VarData(source)},
                 {Id(tag::k_AccessTypeAttribute), Code(tag::k_InputOnlyCode)},
                 {Id(tag::k_ConnectionTypeAttribute), Code(tag::k_UpFrontCode)},
                 {Id(tag::k_PrototypeAttribute), VarData(0.0)}});
}

zu::security::ACL OpenList() {
    zu::security::ACL acl(false, true);
    acl.addHostEntry(u"localhost", zu::security::AccessRights::fullAccess);
    return acl;
}

template <class T>
T Child(zel::Configuration& config, zel::Node& parent, const char16_t* name) {
    T child = T::create(config);
    child.setName(name);
    child.setParent(parent);
    zu::vor::Vector<zel::Node> children = parent.getChildren();
    children.push_back(child);
    parent.setChildren(children);
    return child;
}

zel::Monad Tag(zel::Configuration& config, zel::Node& parent, const char16_t* name,
               const VarData& attributes) {
    zel::Monad monad = Child<zel::Monad>(config, parent, name);
    monad.setClassName(u"Tag");
    monad.setAttributes(attributes);
    return monad;
}

zel::Process NewProcess(zel::Configuration& config, zel::Kestro& kestro, const char16_t* name, bool deployed,
                        std::uint32_t saveMinutes) {
    zel::Process process = zel::Process::create(config);
    process.setName(name);
    process.setDeployed(deployed);
    process.setACL(OpenList());
    process.setPeriod(1.0);
    process.setPlugInName(u"ZEL");
    process.setSaveMinutes(saveMinutes);
    zu::vor::Vector<zel::Process> processes = kestro.getProcesses();
    processes.push_back(process);
    kestro.setProcesses(processes);
    return process;
}

// The default configuration, written into the store of the connection and committed.
void WriteDefaultConfiguration(zel::Configuration& config) {
    // Made with its active project "Default".
    zel::Kestro kestro = config.getKestro();
    zel::Project project = kestro.getProjects()[0];
    project.setACL(OpenList());

    zel::Process plant = NewProcess(config, kestro, u"Plant", true, 1);
    zel::Folder tank = Child<zel::Folder>(config, plant, u"Tank");
    Tag(config, tank, u"Level", SavedMemoryTag(VarData(0.0)));
    Tag(config, tank, u"Pump", MemoryTag(VarData(false)));
    Tag(config, tank, u"Label", MemoryTag(VarData("")));
    Tag(config, plant, u"LevelCopy", SourcedTag(u"\\\\.\\Plant\\Tank\\Level"));
    zel::Monad mirror = Tag(config, plant, u"Mirror", MemoryTag(VarData(0.0)));
    zel::Connection connection = zel::Connection::create(config);
    connection.setFirstURL(zu::vor::WendoURL(u"\\\\.\\Plant\\Tank\\Level"));
    connection.setSecondURL(zu::vor::WendoURL(u""));
    connection.setMonad(mirror);
    zu::vor::Vector<zel::Connection> connections;
    connections.push_back(connection);
    mirror.setConnections(connections);

    zel::Process utility = NewProcess(config, kestro, u"Utility", true, 0);
    Tag(config, utility, u"Counter", MemoryTag(VarData(0.0)));

    zel::Process spare = NewProcess(config, kestro, u"Spare", false, 0);
    Tag(config, spare, u"Unused", MemoryTag(VarData(0.0)));

    config.commit();
}

// The image with every object's GUID replaced by its number in creation order, so that the
// same configuration gives the same bytes at every run.
std::string Normalised(const zelimage::Image& image) {
    std::map<ZELGUID, ZELGUID> renamed;
    std::uint32_t n = 0;
    for (const zelimage::Object& o : image) {
        ZELGUID id{};
        id.Data1 = ++n;
        id.Data3 = 0x4000;
        id.Data4[0] = 0x80;
        renamed[o.id] = id;
    }
    auto rename = [&renamed](ZELGUID& id) {
        const auto r = renamed.find(id);
        if (r != renamed.end())
            id = r->second;
    };
    zelimage::Image out = image;
    for (zelimage::Object& o : out) {
        rename(o.id);
        for (auto& p : o.props) {
            if (p.second.kind == zeltest::Kind::Ref && p.second.hasRef)
                rename(p.second.ref);
            if (p.second.kind == zeltest::Kind::Refs)
                for (ZELGUID& r : p.second.refs)
                    rename(r);
        }
    }
    return zelimage::write(out);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class DefaultConfiguration : public zelstore::ConfigurationFixture {
protected:
    // A store made from the checked-in seed, reached by a new connection.
    void fromSeed() {
        configuration.reset();
        c.reset();
        ::unlink(c.storePath().c_str());
        const std::string seed = checkedIn();
        ASSERT_FALSE(seed.empty());
        // The store's folder may not exist yet.
        std::filesystem::create_directories(std::filesystem::path(c.seedPath()).parent_path());
        std::ofstream out(c.seedPath(), std::ios::binary | std::ios::trunc);
        out << seed;
        out.close();
        ASSERT_TRUE(out.good()) << c.seedPath();
        configuration.reset(new zel::Configuration());
    }
    void TearDown() override {
        ::unlink(c.seedPath().c_str());
        ConfigurationFixture::TearDown();
    }
    static std::string checkedIn() {
        const char* path = std::getenv("ZU_SEED_SOURCE");
        return path == nullptr ? std::string() : ReadFile(path);
    }
};

TEST_F(DefaultConfiguration, TheCheckedInSeedIsWhatTheGeneratorWrites) {
    WriteDefaultConfiguration(config());
    configuration.reset();
    zelimage::Image image;
    std::string why;
    ASSERT_TRUE(zelimage::read(ReadFile(c.storePath()), image, &why)) << why;
    const std::string written = Normalised(image);

    if (const char* target = std::getenv("ZU_WRITE_SEED")) {
        std::ofstream(target, std::ios::binary | std::ios::trunc) << written;
        std::printf("wrote %s\n", target);
    }
    EXPECT_TRUE(written == checkedIn())
        << "the seed differs from the generator's output: run tools/make-seed";
}

TEST_F(DefaultConfiguration, TheSeedMakesTheStoreWithValidTags) {
    fromSeed();
    zel::Kestro kestro = config().findKestro();
    const zu::vor::Vector<zel::Project> projects = kestro.getProjects();
    ASSERT_EQ(1u, projects.size());
    EXPECT_EQ(u"Default", zelstore::U(projects[0].getName()));
    EXPECT_TRUE(projects[0].isActive());

    std::map<std::u16string, bool> deployed;
    std::uint32_t tags = 0;
    tag::TagMonadClass* tagClass = new tag::TagMonadClass();
    for (const zel::Process& process : kestro.getProcesses()) {
        deployed[zelstore::U(process.getName())] = process.isDeployed();
        std::vector<zel::Node> pending;
        for (const zel::Node& child : process.getChildren())
            pending.push_back(child);
        while (!pending.empty()) {
            const zel::Node node = pending.back();
            pending.pop_back();
            if (node.getType() == zel::Object::k_Monad) {
                zu::kestro::monad::AttributeError error;
                EXPECT_TRUE(tagClass->validateAttributes(zel::Monad(node).getAttributes(), error))
                    << testsupport::Text(error.message);
                ++tags;
            }
            for (const zel::Node& child : node.getChildren())
                pending.push_back(child);
        }
    }
    tagClass->release();
    EXPECT_EQ((std::map<std::u16string, bool>{{u"Plant", true}, {u"Utility", true}, {u"Spare", false}}),
              deployed);
    EXPECT_EQ(7u, tags);
}

// The storage plug-in over the seed, with the recording configuration: both deployed processes
// load with their folders, tags and connection, the undeployed one not, and nothing fails.
TEST_F(DefaultConfiguration, ThePlugInLoadsTheDeployedProcessesOfTheSeed) {
    fromSeed();
    zelload::RecordingConfiguration recording;
    zelload::RecordingHost host(&recording);
    {
        zu::kestro::plugin::zel::PlugInManager plugIn(&host, nullptr);
        plugIn.loadInitialConfig();
        host.drain();
    }
    EXPECT_EQ(
        (std::vector<std::string>{"0 \\\\.\\Plant: Loaded process.", "0 \\\\.\\Utility: Loaded process."}),
        host.events);
    std::map<std::string, int> made;
    for (const std::string& call : recording.calls)
        ++made[call.substr(0, call.find('('))];
    EXPECT_EQ(1, made["loadSystemProcess"]);
    EXPECT_EQ(2, made["newProcess2"]);
    EXPECT_EQ(1, made["newFolder"]);
    EXPECT_EQ(6, made["newMonad"]);
    EXPECT_EQ(1, made["addConnection"]);
}

} // namespace
