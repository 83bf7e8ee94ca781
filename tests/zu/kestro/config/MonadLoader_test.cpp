/*
 * Checks how a MonadLoader fills its class registry from the built-in library and the *.mnd files
 * of the system directory, finds classes, describes them and gives everything back. A test stocks
 * the directory before it constructs the loader, because the constructor does the loading. The
 * test libraries write what happens to them into monadtest::Reports(), while the hooks set with
 * OnCall and OnReport let a test steer an answer, throw or look at the state in the middle of a
 * call. The open counts of vxtest tell which modules are loaded. Reports and hooks are shared
 * between tests, so the fixture resets them.
 */
#include "zu/kestro/config/MonadLoader.h"

#include "support/SystemDirectory.h"
#include "support/TextOf.h"
#include "support/monads/FakeMonadHost.h"
#include "support/monads/ModuleReports.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/monad/IMonad.h"
#include "zu/kestro/monad/IMonadClass.h"
#include "zu/monads/tag/TagMonadClass.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/DebugOutputTest.h"
#include "zu/vor/osdep/FindFiles.h"
#include "zu/vor/osdep/OSException.h"

#include "vxSymbolsTest.h"
#include "vxworksTest.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::StockSystemDirectory;

using testsupport::Text;
using zu::kestro::config::MonadClassRecord;
using zu::kestro::config::MonadLoader;
using zu::kestro::monad::IMonad;
using zu::vor::WideString;

const std::string k_System = "/c/zu-rt/system";
// The library path in the record of the built-in class Tag. The built-in library's module name is
// nevertheless empty, so Libraries() shows "" for it.
const std::string k_BuiltIn = "/zu-rt/system/kestrort.out";

// The system directory's monad libraries in the order the directory lists them, as full paths.
std::vector<std::string> Listed() {
    // Asks the directory itself, so the expected load order follows whatever order the file system
    // gives. The pattern has to match in any case, since Alarm.MND must be listed too.
    std::vector<std::string> paths;
    for (const WideString& path : zu::vor::osdep::FindFiles().find(WideString(u"/c/zu-rt/system/*.mnd"))) {
        paths.push_back(Text(path));
    }
    return paths;
}

// For tests whose outcome depends on which file is loaded first. Call it after the directory is
// stocked; if neither file is there, it records a failure and answers false.
bool ListedBefore(const std::string& first, const std::string& second) {
    const std::vector<std::string> paths = Listed();
    for (const std::string& path : paths) {
        if (path == k_System + "/" + first) {
            return true;
        }
        if (path == k_System + "/" + second) {
            return false;
        }
    }
    ADD_FAILURE() << "neither " << first << " nor " << second << " listed";
    return false;
}

// "<name> <library path>" for every record, in order.
std::vector<std::string> Records(const zu::vor::Vector<MonadClassRecord>& records) {
    std::vector<std::string> texts;
    for (const MonadClassRecord& record : records) {
        texts.push_back(Text(record.className) + " " + Text(record.libraryPath));
    }
    return texts;
}

// Starts from an empty vector because getClassInfo appends to what it is given.
std::vector<std::string> Records(MonadLoader& loader) {
    zu::vor::Vector<MonadClassRecord> records;
    loader.getClassInfo(records);
    return Records(records);
}

// The module path of every library in load order; the built-in library has none ("").
std::vector<std::string> Libraries(const MonadLoader& loader) {
    std::vector<std::string> paths;
    for (const std::unique_ptr<zu::kestro::MonadLibrary>& library : loader.getLibraries()) {
        paths.push_back(Text(library->getModule().name()));
    }
    return paths;
}

// The count is kept under the host's path, so the target path is translated first. 0 means not
// loaded, 1 loaded once.
std::uint32_t OpenCount(const std::string& file) {
    return vxtest::libraryOpenCount(zuRtHostPath((k_System + "/" + file).c_str()).c_str());
}

// Holds each test to closing the modules it opened, including those whose loading failed halfway.
class MonadLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        StockSystemDirectory({});
        monadtest::Reports().clear();
        // Compared as a baseline, so modules opened before the test do not matter.
        m_openAtStart = vxtest::libraryCounts().open;
    }
    void TearDown() override {
        // The hooks capture locals of the test body by reference, and those are gone by now; they
        // are removed before anything can call them again.
        monadtest::OnReport(nullptr);
        monadtest::OnCall(nullptr);
        EXPECT_EQ(m_openAtStart, vxtest::libraryCounts().open);
        StockSystemDirectory({});
    }

    std::uint32_t m_openAtStart = 0;
};

TEST_F(MonadLoaderTest, TheSystemDirectoryDecidesTheRegistryAndTheLibraryList) {
    const std::string tag = "Tag " + k_BuiltIn;
    // Records are expected in name order without regard to case, not in load order: Siren from
    // Alarm.MND stands behind Beacon. Beacon.mnd also offers "tag", but the built-in Tag is
    // registered first, so Beacon's class is released during construction.
    struct {
        const char* name;
        std::vector<std::string> files;
        bool unreadable;
        std::vector<std::string> records;
        std::vector<std::string> skipped; // files that leave no library
        std::vector<std::string> reports; // of the construction
    } const cases[] = {
        {"no file", {}, false, {tag}, {}, {}},
        {"a file without entry among good ones",
         {"Alarm.MND", "Mute.mnd", "Beacon.mnd"},
         false,
         {"Alarm /c/zu-rt/system/Alarm.MND", "Beacon /c/zu-rt/system/Beacon.mnd",
          "Siren /c/zu-rt/system/Alarm.MND", tag},
         {"Mute.mnd"},
         {"Beacon: release class tag"}},
        {"a file offering tag",
         {"Beacon.mnd"},
         false,
         {"Beacon /c/zu-rt/system/Beacon.mnd", tag},
         {},
         {"Beacon: release class tag"}},
        {"an entry answering null", {"Silent.mnd"}, false, {tag}, {}, {}},
        {"a file named after the engine", {"KESTRORT.MND"}, false, {tag}, {}, {}},
        {"a directory that cannot be read", {}, true, {tag}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StockSystemDirectory(c.files, c.unreadable);
        monadtest::Reports().clear();
        // The built-in library comes before the files, which is why its Tag wins.
        std::vector<std::string> libraries{""};
        for (const std::string& path : Listed()) {
            bool skipped = false;
            for (const std::string& file : c.skipped) {
                skipped = skipped || path == k_System + "/" + file;
            }
            if (!skipped) {
                // Silent.mnd and KESTRORT.MND are not among the skipped: they add no class, yet
                // their libraries stay in the list and their modules stay open.
                libraries.push_back(path);
            }
        }
        // Checks the expectation itself before it is used. The second case gives 3 files - 1
        // skipped + 1 built-in = 3.
        EXPECT_EQ(c.files.size() - c.skipped.size() + 1, libraries.size());
        {
            // Levels and capture are in place before the loader exists, so they cover the whole
            // construction. It has to stay silent even for a file without entry or an unreadable
            // directory.
            zu::vor::osdep::ScopedConsoleLevels levels(2, true);
            vxtest::ConsoleCapture console;
            MonadLoader loader;
            EXPECT_EQ("", console.take());
            // Compared before the loader is asked for anything, so that the list holds the reports
            // of the construction alone.
            EXPECT_EQ(c.reports, monadtest::Reports());
            EXPECT_EQ(c.records, Records(loader));
            EXPECT_EQ(libraries, Libraries(loader));
            for (const std::string& file : c.files) {
                const bool skipped =
                    std::set<std::string>(c.skipped.begin(), c.skipped.end()).count(file) != 0;
                // A skipped file is closed again while the loader still lives, not when it is
                // destroyed.
                EXPECT_EQ(skipped ? 0u : 1u, OpenCount(file)) << file;
            }
        }
        for (const std::string& file : c.files) {
            EXPECT_EQ(0u, OpenCount(file)) << file;
        }
    }
}

TEST_F(MonadLoaderTest, OfTwoFilesOfferingOneNameTheFirstListedWins) {
    StockSystemDirectory({"Alarm.MND", "Horn.mnd"});
    const bool alarmFirst = ListedBefore("Alarm.MND", "Horn.mnd");
    MonadLoader loader;
    // "Siren" and "siren" are one name to the registry. The winner keeps its own spelling and
    // still sorts before Tag, as case does not count.
    const std::string siren =
        alarmFirst ? "Siren /c/zu-rt/system/Alarm.MND" : "siren /c/zu-rt/system/Horn.mnd";
    EXPECT_EQ((std::vector<std::string>{"Alarm /c/zu-rt/system/Alarm.MND", "Horn /c/zu-rt/system/Horn.mnd",
                                        siren, "Tag " + k_BuiltIn}),
              Records(loader));
    // The loser's class is released at once. The library that offered it stays, since its other
    // class is in use.
    EXPECT_EQ(
        (std::vector<std::string>{alarmFirst ? "Horn: release class siren" : "Alarm: release class Siren"}),
        monadtest::Reports());
}

TEST_F(MonadLoaderTest, NewMonadFindsTheClassInAnyCaseAndPassesEverythingThrough) {
    StockSystemDirectory({"Alarm.MND"});
    MonadLoader loader;
    testsupport::FakeMonadHost host(nullptr, 0, zu::vor::WendoURL());
    const VarData attributes(u"attributes-1");
    const VarData state(u"state-1");
    // The part both reports have in common. The host is compared by address, so the loader must
    // pass the very pointer on.
    const std::string passed =
        " host " + monadtest::PointerText(&host) + " attributes attributes-1 state state-1";

    // The last argument chooses the factory: false calls newMonad, true newClassMonad.
    IMonad* monad = loader.newMonad(WideString(u"SIREN"), &host, attributes, state, false);
    ASSERT_NE(nullptr, monad);
    IMonad* classMonad = loader.newMonad(WideString(u"alarm"), &host, attributes, state, true);
    // The class answers null here, and the loader hands that on without treating it as an error.
    EXPECT_EQ(nullptr, classMonad);
    EXPECT_EQ((std::vector<std::string>{"Alarm: newMonad Siren" + passed + " answer " +
                                            monadtest::PointerText(monad),
                                        "Alarm: newClassMonad Alarm" + passed + " answer null"}),
              monadtest::Reports());
    // Done while the loader still keeps the module open that the monad came from. The reports are
    // cleared afterwards so that the check for an unknown class starts empty.
    monad->release();
    monadtest::Reports().clear();

    try {
        // The exception names the class as it was asked for, and no class is called on the way.
        loader.newMonad(WideString(u"Klaxon"), &host, attributes, state, false);
        ADD_FAILURE() << "no exception";
    } catch (const zu::vor::exception::NotFound2& e) {
        EXPECT_STREQ("Not found: Klaxon", e.what());
        EXPECT_STREQ("zu/kestro/config/MonadLoader", e.file);
    }
    EXPECT_TRUE(monadtest::Reports().empty());

    // Unlike newMonad, findClass answers null for an unknown name and does not throw.
    EXPECT_EQ(nullptr, loader.findClass(WideString(u"Klaxon")));
    EXPECT_NE(nullptr, loader.findClass(WideString(u"siren")));
    EXPECT_EQ(loader.findClass(WideString(u"siren")), loader.findClass(WideString(u"Siren")));
    EXPECT_NE(nullptr, dynamic_cast<zu::monads::tag::TagMonadClass*>(loader.findClass(WideString(u"TAG"))));
}

TEST_F(MonadLoaderTest, ClassMonadNamesAreAskedAnewAndReplaceTheVector) {
    StockSystemDirectory({"Alarm.MND"});
    MonadLoader loader;
    std::set<std::string> wanted;
    std::vector<std::string> asked;
    // Set after the loader is built, so the calls of the construction are not recorded. The hook
    // answers 1 for a wanted call and 0 otherwise; a class is named below exactly when it got 1.
    monadtest::OnCall([&](const std::string& call) {
        asked.push_back(call);
        return static_cast<int>(wanted.count(call));
    });
    const auto names = [&] {
        std::vector<std::string> texts;
        zu::vor::Vector<WideString> found;
        // Has to disappear: this method replaces the content, whereas getClassInfo appends.
        found.push_back(WideString(u"stale"));
        loader.getClassMonadNames(found);
        for (const WideString& name : found) {
            texts.push_back(Text(name));
        }
        return texts;
    };
    const std::vector<std::string> infoCalls{"Alarm: getClassInfo Alarm", "Alarm: getClassInfo Siren"};

    EXPECT_TRUE(names().empty());
    wanted = {"Alarm: getClassInfo Siren"};
    EXPECT_EQ((std::vector<std::string>{"Siren"}), names());
    wanted = {"Alarm: getClassInfo Alarm", "Alarm: getClassInfo Siren"};
    EXPECT_EQ((std::vector<std::string>{"Alarm", "Siren"}), names());
    // Siren was named in the round before and drops out again, so no earlier answer is kept.
    wanted = {"Alarm: getClassInfo Alarm"};
    EXPECT_EQ((std::vector<std::string>{"Alarm"}), names());
    // Four rounds with two calls each make eight: both classes are asked again on each request.
    std::vector<std::string> expectedCalls;
    for (int round = 0; round < 4; ++round) {
        expectedCalls.insert(expectedCalls.end(), infoCalls.begin(), infoCalls.end());
    }
    EXPECT_EQ(expectedCalls, asked);
}

TEST_F(MonadLoaderTest, ClassInfoReservesThenAppendsRecordsThatOutliveTheLoader) {
    StockSystemDirectory({"Alarm.MND"});
    zu::vor::Vector<MonadClassRecord> fresh;
    zu::vor::Vector<MonadClassRecord> held;
    held.push_back(MonadClassRecord{WideString(u"Held"), WideString(u"/held"), {}});
    {
        // The loader and its modules are gone before the records are read, so names, paths and
        // code lists must be copies that point to nothing in a library.
        MonadLoader loader;
        loader.getClassInfo(fresh);
        loader.getClassInfo(held);
    }
    const std::vector<std::string> classes{"Alarm /c/zu-rt/system/Alarm.MND",
                                           "Siren /c/zu-rt/system/Alarm.MND", "Tag " + k_BuiltIn};
    EXPECT_EQ(classes, Records(fresh));
    // Room for the three classes is reserved in one step; growing the vector record by record
    // could leave a different capacity.
    EXPECT_EQ(3u, fresh.capacity());
    std::vector<std::string> appended{"Held /held"};
    appended.insert(appended.end(), classes.begin(), classes.end());
    EXPECT_EQ(appended, Records(held));

    // The class's own description, copied field by field.
    EXPECT_EQ("Siren", Text(fresh[1].info.name));
    EXPECT_EQ(1u, fresh[1].info.number);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 3}),
              std::vector<std::uint32_t>(fresh[1].info.codeList2.begin(), fresh[1].info.codeList2.end()));
    // The description's own name is "tag", although the record's className is "Tag": info is taken
    // as the class gives it and is not adapted to the registry's spelling.
    EXPECT_EQ("tag", Text(fresh[2].info.name));
    EXPECT_EQ((std::vector<std::uint32_t>{4, 5, 6}),
              std::vector<std::uint32_t>(fresh[2].info.codeList1.begin(), fresh[2].info.codeList1.end()));
}

TEST_F(MonadLoaderTest, TeardownReleasesEveryClassThenEachLibraryBeforeItsModuleGoes) {
    StockSystemDirectory({"Alarm.MND", "Horn.mnd"});
    const bool alarmFirst = ListedBefore("Alarm.MND", "Horn.mnd");
    std::vector<std::string> openAtReport;
    {
        MonadLoader loader;
        // The construction has already reported the release of the class that lost its name; here
        // the teardown alone counts.
        monadtest::Reports().clear();
        // Notes at the moment of each report how often the reporting module is open. A count of 0
        // would mean that a library's code ran after its module was closed.
        monadtest::OnReport([&](const std::string& report) {
            const std::string file = report.compare(0, 5, "Alarm") == 0 ? "Alarm.MND" : "Horn.mnd";
            openAtReport.push_back(file + " " + std::to_string(OpenCount(file)));
        });
    }
    // Classes go first, in name order across both libraries, and then the libraries in load order.
    // With Alarm first that is Alarm, Horn, Siren, Alarm's library, Horn's library.
    const std::vector<std::string> expected{"Alarm: release class Alarm", "Horn: release class Horn",
                                            alarmFirst ? "Alarm: release class Siren"
                                                       : "Horn: release class siren",
                                            alarmFirst ? "Alarm: release library" : "Horn: release library",
                                            alarmFirst ? "Horn: release library" : "Alarm: release library"};
    EXPECT_EQ(expected, monadtest::Reports());
    EXPECT_EQ(expected.size(), openAtReport.size());
    for (const std::string& open : openAtReport) {
        // The entries read like "Alarm.MND 1", so the last character is the open count.
        EXPECT_EQ('1', open.back()) << open;
    }
    EXPECT_EQ(0u, OpenCount("Alarm.MND"));
    EXPECT_EQ(0u, OpenCount("Horn.mnd"));
}

TEST_F(MonadLoaderTest, AFailingLibraryEndsTheConstructionWithEverythingReleasedOnce) {
    // A PosixError from the entry is the one case here that the loader absorbs by leaving the file
    // out. The same error from getClassNames ends the construction, as does an UnexpectedError at
    // any of the three calls.
    struct {
        const char* call; // of Horn.mnd, which throws
        bool osFailure;   // PosixError, else UnexpectedError
        bool leaves;      // the exception leaves the constructor
        bool hornLibrary; // Horn's library was made
        bool hornClass;   // Horn's class "Horn" was registered
    } const cases[] = {
        {"Horn: entry", true, false, false, false},        {"Horn: entry", false, true, false, false},
        {"Horn: getClassNames", false, true, true, false}, {"Horn: getClassNames", true, true, true, false},
        {"Horn: getClass siren", false, true, true, true},
    };
    StockSystemDirectory({"Alarm.MND", "Horn.mnd"});
    const bool alarmFirst = ListedBefore("Alarm.MND", "Horn.mnd");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + (c.osFailure ? " PosixError" : " UnexpectedError"));
        monadtest::Reports().clear();
        // Throws at the one call named by the case. Answering 0 elsewhere lets the libraries go on
        // as usual.
        monadtest::OnCall([&](const std::string& call) {
            if (call == c.call) {
                if (c.osFailure) {
                    throw zu::vor::osdep::PosixError(zu::vor::NarrowString("fault"), 5);
                }
                throw zu::vor::exception::UnexpectedError("fault");
            }
            return 0;
        });
        const vxtest::LibraryCounts before = vxtest::libraryCounts();
        std::string thrown;
        zu::vor::osdep::ScopedConsoleLevels levels(2, true);
        vxtest::ConsoleCapture console;
        try {
            MonadLoader loader;
            // Reached in the first case alone: Horn's module is closed again and Alarm is
            // registered as if Horn were not there.
            EXPECT_EQ(0u, OpenCount("Horn.mnd"));
            std::vector<std::string> libraries{"", k_System + "/Alarm.MND"};
            EXPECT_EQ(libraries, Libraries(loader));
            monadtest::Reports().clear();
        } catch (const zu::vor::exception::Exception& e) {
            thrown = e.what();
        }
        EXPECT_EQ("", console.take());
        // PosixError gives its text bare, UnexpectedError puts "Unexpected Error: " before it. An
        // empty string means that nothing was thrown.
        EXPECT_EQ(c.leaves ? (c.osFailure ? "fault" : "Unexpected Error: fault") : "", thrown);
        if (c.leaves) {
            std::vector<std::string> expected;
            // If Horn is listed first, its failure ends the construction before Alarm is loaded,
            // so no report of Alarm is expected.
            if (alarmFirst) {
                expected.push_back("Alarm: release class Alarm");
            }
            // Stands between Alarm and Siren because classes are released in name order even when
            // the construction is broken off. It applies when getClass fails for "siren", after
            // "Horn" was registered.
            if (c.hornClass) {
                expected.push_back("Horn: release class Horn");
            }
            if (alarmFirst) {
                expected.push_back("Alarm: release class Siren");
                expected.push_back("Alarm: release library");
            }
            // Holds once the entry has answered: a failure in getClassNames or getClass comes
            // after the library was made, one in the entry before.
            if (c.hornLibrary) {
                expected.push_back("Horn: release library");
            }
            EXPECT_EQ(expected, monadtest::Reports());
        }
        const vxtest::LibraryCounts after = vxtest::libraryCounts();
        EXPECT_EQ(before.open, after.open);
        // The number of loads depends on the listing order and on where the case fails, so it is
        // not fixed here; it must equal the number of frees.
        EXPECT_EQ(after.loads - before.loads, after.frees - before.frees);
    }
}

} // namespace
