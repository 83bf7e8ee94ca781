/*
 * Checks how a monad module's path becomes a name and how a MonadLibrary handle loads, uses and
 * gives up a library. The handle is built either from a controller path, which loads a module and
 * looks up its entry function, or from an IMonadLibrary pointer, which has no module. The results
 * are read outside the handle: in the reports that the test modules write through monadtest, and
 * in the load and free counts kept by vxtest. The fixture clears the reports before a test but not
 * the counts, so tests compare totals with an earlier snapshot.
 */
#include "zu/kestro/MonadLibrary.h"

#include "support/TextOf.h"
#include "support/monads/ModuleReports.h"

#include "zu/kestro/monad/IMonadClass.h"
#include "zu/kestro/monad/IMonadLibrary.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/DebugOutputTest.h"
#include "zu/vor/osdep/OSException.h"

#include "vxSymbolsTest.h"
#include "vxworksTest.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testsupport::Text;
using zu::kestro::GetMonadName;
using zu::kestro::MonadLibrary;
using zu::kestro::monad::IMonadClass;
using zu::vor::WideString;
using zu::vor::osdep::PosixError;

const char* const kAlarm = "/c/zu-rt/system/Alarm.MND";
const char* const kSilent = "/c/zu-rt/system/Silent.mnd";
const char* const kMute = "/c/zu-rt/system/Mute.mnd";

std::uint32_t OpenCount(const char* controllerPath) {
    return vxtest::libraryOpenCount(zuRtHostPath(controllerPath).c_str());
}

std::vector<std::string> Names(MonadLibrary& library) {
    std::vector<std::string> names;
    for (const WideString& name : library.getClassNames()) {
        names.push_back(Text(name));
    }
    return names;
}

// What the call throws: "InvalidArgument2 <what> <file>:<line>", "PosixError <what> <file>:<line>",
// or the empty text.
std::string Failure(const std::function<void()>& f) {
    // Any other exception type passes through and fails the calling test, so an unexpected throw
    // can't be mistaken for the empty text.
    try {
        f();
    } catch (const zu::vor::exception::InvalidArgument2& e) {
        return std::string("InvalidArgument2 ") + e.what() + " " + e.file + ":" + std::to_string(e.line);
    } catch (const PosixError& e) {
        return std::string("PosixError ") + e.what() + " " + e.file + ":" + std::to_string(e.line);
    }
    return "";
}

// TearDown drops the report callback first because a test may have installed a lambda that
// captures its locals by reference, and these are gone once the body ends. Handles declared in the
// body are destroyed by then too, so a module that is still open was not given back.
class MonadLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { monadtest::Reports().clear(); }
    void TearDown() override {
        monadtest::OnReport(nullptr);
        EXPECT_EQ(0u, vxtest::libraryCounts().open);
    }
};

TEST(GetMonadName, FileNameWithoutExtensionLowerCased) {
    const std::string pathError =
        "InvalidArgument2 Invalid argument(s): Monad DLL path zu/kestro/MonadLibrary:41";
    // In the row with "AZ@[`az{", the characters '@', '[', '`' and '{' are the ASCII neighbours of
    // A, Z, a and z, so a range check off by one would change them. "kestrort" becomes "tag" only
    // as the whole name. A file called just ".mnd" gives an empty name behind a folder, but as the
    // whole path it is refused.
    struct {
        const char16_t* path;
        const char* name; // null: the path error
    } const cases[] = {
        {u"/c/zu-rt/system/Alarm.MND", "alarm"},
        {u"/c/zu-rt/system/KESTRORT.mnd", "tag"},
        {u"/c/zu-rt/system/kestrort.MND", "tag"},
        {u"/c/zu-rt/system/KestroRT.out", "tag"}, // the extension is not looked at
        {u"/c/zu-rt/system/.mnd", ""},
        {u"Tank1.mnd", "tank1"},
        {u"/c/x.y/AZ@[`az{.mnd", "az@[`az{"}, // only the ASCII capitals change
        {u"/c/zu-rt/system/kestrort2.mnd", "kestrort2"},
        {u".mnd", nullptr}, // 4 characters
        {u"abc", nullptr},
        {u"abcd", nullptr},
        {u"x.mndx", nullptr},
        {u"/c/zu-rt/system/Alarm", nullptr},
        {u"/c/zu-rt/system/Alarm.", nullptr},
        {u"/c/ab.d/cd", nullptr}, // the '.' is a folder's: the file name is shorter than an extension
        {u"/c/abc./", nullptr},
    };
    for (const auto& c : cases) {
        WideString name;
        const std::string failure = Failure([&] { name = GetMonadName(WideString(c.path)); });
        if (c.name == nullptr) {
            EXPECT_EQ(pathError, failure) << Text(WideString(c.path));
        } else {
            EXPECT_EQ("", failure) << Text(WideString(c.path));
            EXPECT_EQ(c.name, Text(name)) << Text(WideString(c.path));
        }
    }
}

TEST_F(MonadLibraryTest, AModuleLibraryListsAndMakesItsClasses) {
    MonadLibrary library{WideString(kAlarm)};
    EXPECT_TRUE(library.getModule().isLoaded());
    EXPECT_EQ(1u, OpenCount(kAlarm));
    EXPECT_EQ((std::vector<std::string>{"Alarm", "Siren"}), Names(library));

    // Lookup ignores case, and two calls for the same class make two objects, so each pointer got
    // here needs its own release().
    IMonadClass* first = library.getClass(WideString(u"siren"));
    IMonadClass* second = library.getClass(WideString(u"SIREN"));
    IMonadClass* alarm = library.getClass(WideString(u"Alarm"));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, alarm);
    EXPECT_NE(first, second);
    EXPECT_EQ("Siren", Text(first->getClassInfo().name));
    EXPECT_EQ("Alarm", Text(alarm->getClassInfo().name));
    EXPECT_EQ(nullptr, library.getClass(WideString(u"Horn")));
    for (IMonadClass* made : {first, second, alarm}) {
        made->release();
    }
    // No "release library" report is due yet, since the handle is still alive at this point.
    EXPECT_EQ((std::vector<std::string>{"Alarm: release class Siren", "Alarm: release class Siren",
                                        "Alarm: release class Alarm"}),
              monadtest::Reports());
}

TEST_F(MonadLibraryTest, DestructionReleasesTheLibraryWhileItsModuleIsLoadedThenUnloadsIt) {
    std::vector<std::uint32_t> openAtRelease;
    // The callback samples the open count at the moment of each report. The expected {1} therefore
    // shows two things at once: a single report came, and the module was still loaded when it did.
    // Unloading first would give 0.
    monadtest::OnReport([&](const std::string&) { openAtRelease.push_back(OpenCount(kAlarm)); });
    const vxtest::LibraryCounts before = vxtest::libraryCounts();
    {
        MonadLibrary library{WideString(kAlarm)};
        EXPECT_TRUE(monadtest::Reports().empty());
    }
    EXPECT_EQ((std::vector<std::string>{"Alarm: release library"}), monadtest::Reports());
    EXPECT_EQ((std::vector<std::uint32_t>{1}), openAtRelease);
    EXPECT_EQ(0u, OpenCount(kAlarm));
    EXPECT_EQ(before.frees + 1, vxtest::libraryCounts().frees);
}

TEST_F(MonadLibraryTest, AFailedLoadLeavesNoModuleLoaded) {
    const std::string noEntry =
        "PosixError SharedLibrary::getFunctionPointer failed zu/vor/osdep/SharedLibrary:345";
    const std::string noLoader = "PosixError SharedLibrary::load got error loading library loader symbol "
                                 "zu/vor/osdep/SharedLibrary:299";
    const std::string pathError =
        "InvalidArgument2 Invalid argument(s): Monad DLL path zu/kestro/MonadLibrary:41";
    // The loads column tells how far each attempt got. Mute.mnd, and Alarm without its entry
    // symbol, are loaded once; Missing.mnd fails with the same text but without a load; a bad path
    // is refused before anything is loaded. The entry symbol holds the lower-cased monad name:
    // "Alarm.MND" leads to zu_monads_alarm_NewMonadLibrary.
    struct {
        const char* path;
        const char* absent; // a symbol the case takes away
        const std::string& failure;
        std::uint32_t loads; // modules loaded by the attempt
    } const cases[] = {
        {kMute, nullptr, noEntry, 1},
        {"/c/zu-rt/system/Missing.mnd", nullptr, noEntry, 0},
        {kAlarm, "zu_monads_alarm_NewMonadLibrary", noEntry, 1},
        {kAlarm, "VxLoadLibraryFromPath", noLoader, 0},
        {"/c/zu-rt/system/Alarm.MNDX", nullptr, pathError, 0},
        {"abc", nullptr, pathError, 0},
    };
    for (const auto& c : cases) {
        if (c.absent != nullptr) {
            vxtest::symbolAbsent(c.absent, true);
        }
        const vxtest::LibraryCounts before = vxtest::libraryCounts();
        EXPECT_EQ(c.failure, Failure([&] { MonadLibrary library{WideString(c.path)}; })) << c.path;
        const vxtest::LibraryCounts after = vxtest::libraryCounts();
        EXPECT_EQ(before.loads + c.loads, after.loads) << c.path;
        // Frees must grow by the same number as loads: no destructor runs for a handle whose
        // constructor threw, so the failing constructor has to undo its own load.
        EXPECT_EQ(before.frees + c.loads, after.frees) << c.path;
        EXPECT_EQ(0u, OpenCount(c.path)) << c.path;
        // The symbol comes back before the next row, which may use the same module. The EXPECT
        // checks above don't return early, so this is reached after a mismatch as well.
        if (c.absent != nullptr) {
            vxtest::symbolAbsent(c.absent, false);
        }
    }
    EXPECT_TRUE(monadtest::Reports().empty());
}

TEST_F(MonadLibraryTest, ANullEntryGivesAHandleWithoutClasses) {
    {
        MonadLibrary library{WideString(kSilent)};
        EXPECT_TRUE(library.getModule().isLoaded());
        // The module loaded and its entry was found, but there is no library behind it. The handle
        // keeps the module and answers by itself, with an empty list and a null class.
        EXPECT_EQ(nullptr, library.getLibrary());
        EXPECT_TRUE(Names(library).empty());
        EXPECT_EQ(nullptr, library.getClass(WideString(u"Silent")));
    }
    EXPECT_EQ(0u, OpenCount(kSilent));
}

// A library of the engine itself, counting what is asked of it.
class OwnLibrary : public zu::kestro::monad::IMonadLibrary {
public:
    IMonadClass* getClass(const WideString& name) override {
        asked.push_back(Text(name));
        return nullptr;
    }
    zu::vor::Vector<WideString> getClassNames() override {
        zu::vor::Vector<WideString> names;
        names.push_back(WideString(u"Own"));
        return names;
    }
    void release() override {
        ++released;
        // Counted before the throw, so released is 1 even for a call that fails.
        if (throws) {
            throw std::runtime_error("release failed");
        }
    }

    std::vector<std::string> asked;
    int released = 0;
    bool throws = false;
};

TEST_F(MonadLibraryTest, AHandleOverALibraryHasNoModuleAndReleasesTheLibraryOnce) {
    OwnLibrary own;
    {
        // The handle ends its use of the library with release() and does not delete it, which is
        // what lets own live on the stack. own is declared first so that it outlives the handle.
        MonadLibrary library(&own);
        EXPECT_FALSE(library.getModule().isLoaded());
        EXPECT_TRUE(library.getModule().name().empty());
        EXPECT_EQ(&own, library.getLibrary());
        EXPECT_EQ((std::vector<std::string>{"Own"}), Names(library));
        EXPECT_EQ(nullptr, library.getClass(WideString(u"own")));
        EXPECT_EQ((std::vector<std::string>{"own"}), own.asked);
        EXPECT_EQ(0, own.released);
    }
    EXPECT_EQ(1, own.released);

    MonadLibrary none(nullptr);
    EXPECT_TRUE(Names(none).empty());
    EXPECT_EQ(nullptr, none.getClass(WideString(u"Own")));
}

TEST_F(MonadLibraryTest, AThrowingReleaseIsReportedAndDestructionGoesOn) {
    zu::vor::osdep::ScopedConsoleLevels levels(0, true);
    vxtest::ConsoleCapture console;
    OwnLibrary own;
    // A destructor is noexcept by default, so an exception leaving it would end the program. The
    // handle has to catch this one and write it to the console, with its own source file in the
    // text.
    own.throws = true;
    { MonadLibrary library(&own); }
    EXPECT_EQ(1, own.released);
    const std::string text = console.take();
    EXPECT_NE(std::string::npos, text.find("release failed")) << text;
    EXPECT_NE(std::string::npos, text.find("zu/kestro/MonadLibrary")) << text;
}

} // namespace
