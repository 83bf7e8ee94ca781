// Processes, projects and the engine object in the store: database records as three texts in
// field order, flags that are true only when stored as 1, the cleared settings, and the engine
// object's lists in order.
#include "zu/kestro/config/zel/Process.h"

#include "ConfigurationFixture.h"
#include "zu/kestro/config/zel/Kestro.h"
#include "zu/kestro/config/zel/Project.h"
#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/Schema.h"

#include <functional>

namespace zel = zu::kestro::config::zel;
using zu::kestro::config::DatabaseParams;

namespace {

// The fixture adds nothing to its base, which supplies config(). The test framework builds a new
// fixture object for each test, so a test creates the processes and projects it needs instead of
// relying on an earlier one.
class StoredProcesses : public zelstore::ConfigurationFixture {};

// Setter and getter are checked separately against the raw properties. A plain round trip would
// also pass if both swapped the same two fields; here the setter's result is read with GetString,
// and the getter's input is written with SetString.
TEST_F(StoredProcesses, ADatabaseRecordIsThreeTextsInFieldOrder) {
    zel::Process process = zel::Process::create(config());
    zel::Project project = zel::Project::create(config());
    // The lambdas capture process and project by reference and object refers to them too, so both
    // must be declared before the table and outlive it.
    struct Case {
        const char* what;
        const zel::Object& object;
        // The ids stand in field order: computer, database, path. They cannot be worked out by
        // counting up from the first, since process logging has 0x0B, 0x12, 0x0C in its low bytes.
        std::uint32_t props[3];
        std::function<void(const DatabaseParams&)> write;
        std::function<DatabaseParams()> read;
    } cases[] = {
        {"process logging",
         process,
         {0xB8C0000Bu, 0xB8C00012u, 0xB8C0000Cu},
         [&](const DatabaseParams& d) { process.setLoggingDatabase(d); },
         [&] { return process.getLoggingDatabase(); }},
        {"process event logging",
         process,
         {0xB8C00013u, 0xB8C00014u, 0xB8C00015u},
         [&](const DatabaseParams& d) { process.setEventDatabase(d); },
         [&] { return process.getEventDatabase(); }},
        {"project",
         project,
         {0xB8C00007u, 0xB8C00011u, 0xB8C00008u},
         [&](const DatabaseParams& d) { project.setDatabase(d); },
         [&] { return project.getDatabase(); }},
    };
    for (const Case& k : cases) {
        DatabaseParams written;
        written.computer = u"Historian";
        written.database = u"Plant_DB";
        written.path = u"/c/zu-rt/data";
        k.write(written);
        // Index i picks the same field here as in props, so the two arrays must keep one order.
        const char16_t* expected[3] = {u"Historian", u"Plant_DB", u"/c/zu-rt/data"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::u16string(expected[i]),
                      zelstore::U(zel::GetString(k.object.getInterface(), k.props[i])))
                << k.what << " field " << i;

        // These texts differ from what the setter has just stored, so the getter cannot pass by
        // returning the earlier record. A failed write stops the test, because the read after it
        // would prove nothing.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(0, k.object.getInterface()->SetString(k.props[i], i == 0   ? u"one"
                                                                        : i == 1 ? u"two"
                                                                                 : u"three"));
        const DatabaseParams read = k.read();
        EXPECT_EQ(u"one", zelstore::U(read.computer)) << k.what;
        EXPECT_EQ(u"two", zelstore::U(read.database)) << k.what;
        EXPECT_EQ(u"three", zelstore::U(read.path)) << k.what;
    }
}

TEST_F(StoredProcesses, FlagsAreTrueOnlyWhenStoredAsOne) {
    zel::Process process = zel::Process::create(config());
    zel::Project project = zel::Project::create(config());
    // 2 and -1 are the telling values: a plain nonzero test would read both as true, while the
    // getters must give false. Starting with 1 also makes the getters change their answer in the
    // second round.
    for (std::int32_t stored : {1, 0, 2, -1}) {
        for (std::uint32_t prop : {zel::property::k_ProjectActive, zel::property::k_ProjectFlag})
            ASSERT_EQ(0, project.getInterface()->SetI32(prop, stored));
        for (std::uint32_t prop : {zel::property::k_ProcessDeployed, zel::property::k_ProcessLogging,
                                   zel::property::k_ProcessEventLogging})
            ASSERT_EQ(0, process.getInterface()->SetI32(prop, stored));
        // One expectation serves both objects, because their flag getters share the rule that 1
        // alone is true.
        const bool expected = stored == 1;
        EXPECT_EQ(expected, project.isActive()) << stored;
        EXPECT_EQ(expected, project.getFlag()) << stored;
        EXPECT_EQ(expected, process.isDeployed()) << stored;
        EXPECT_EQ(expected, process.getLogging()) << stored;
        EXPECT_EQ(expected, process.getEventLogging()) << stored;
    }
    // The loop leaves -1 in this property, so the raw 1 read below can only come from setActive.
    project.setActive(true);
    std::int32_t raw = 0;
    ASSERT_EQ(0, project.getInterface()->GetI32(zel::property::k_ProjectActive, &raw));
    EXPECT_EQ(1, raw);
}

TEST_F(StoredProcesses, AnUnwrittenProcessReadsAsClearedValues) {
    zel::Process process = zel::Process::create(config());
    // These reads must come before the setters below, as they show what an object gives for
    // properties nobody has written: a null variant, zero and empty texts, with no exception.
    EXPECT_EQ(VarData::k_Null, process.getSettings().getTypeCode());
    EXPECT_EQ(0u, process.getSaveMinutes());
    EXPECT_TRUE(process.getPlugInName().empty());
    EXPECT_TRUE(process.getText().empty());

    process.setPeriod(0.1);
    process.setSaveMinutes(15);
    process.setPlugInName(u"ZEL");
    process.setText(u"further");
    process.setSettings(VarData(u"settings"));
    process.setName(u"Plant");
    // Exact comparison is intended. 0.1 has no exact binary form, so a detour through a 32-bit
    // float would return about 0.1000000015 and fail.
    EXPECT_EQ(0.1, process.getPeriod()) << "the period is not the stored double";
    EXPECT_EQ(15u, process.getSaveMinutes());
    EXPECT_EQ(u"ZEL", zelstore::U(process.getPlugInName()));
    EXPECT_EQ(u"further", zelstore::U(process.getText()));
    EXPECT_EQ(u"Plant", zelstore::U(process.getName())) << "the process text is not the node's";
    // The qualified call picks the base class reader. It stays empty after setText(u"further"), so
    // the process and its node part keep their texts in different properties.
    EXPECT_TRUE(process.Node::getText().empty());
    EXPECT_EQ(u"settings", zelstore::U(process.getSettings().toUnicodeString()));
}

TEST_F(StoredProcesses, TheEngineObjectKeepsItsListsInOrder) {
    zel::Kestro kestro = zel::Kestro::create(config());
    EXPECT_EQ(0u, kestro.getProcesses().size());
    EXPECT_EQ(0u, kestro.getProjects().size());
    EXPECT_EQ(0u, kestro.getClasses().size());

    zu::vor::Vector<zel::Process> processes;
    // The names are deliberately unsorted: sorted by name, index 1 would hold B, but the check at
    // the end expects A there.
    for (const char16_t* name : {u"C", u"A", u"B"}) {
        processes.push_back(zel::Process::create(config()));
        processes[processes.size() - 1].setName(name);
    }
    kestro.setProcesses(processes);
    const zu::vor::Vector<zel::Process> read = kestro.getProcesses();
    ASSERT_EQ(3u, read.size());
    // Identity is compared by ID, since the list read back consists of new wrappers and not of the
    // elements passed in.
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(processes[i].getID(), read[i].getID()) << i;
    EXPECT_EQ(u"A", zelstore::U(read[1].getName()));
}

} // namespace
