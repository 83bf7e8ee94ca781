// The storage library loader against the service stand-in's modules: load and initialisation
// counts, the cap, the configuration request's statuses and the install path join.
#include "zu/kestro/config/zel/YomInitialize.h"
#include "zu/kestro/config/zel/YomInitializeTest.h"

#include "vxSymbolsTest.h"
#include "zelTest.h"

#include <gtest/gtest.h>

#include <string>

namespace zel = zu::kestro::config::zel;
using zel::test::yomState;

namespace {

// The status the loader gives for its own failures: an uninitialise without an initialise, and a
// request that yields no interface although the service reported none. The cast is needed because
// the value does not fit a signed 32-bit integer as written.
const std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);

class YomLoader : public ::testing::Test {
protected:
    zeltest::Controls& c = zeltest::controls(); // holds loads of its own, taken before any count
    ZELCONFIGREQUEST request{sizeof(ZELCONFIGREQUEST), 0, nullptr, 0, {}, nullptr, {}};
    vxtest::LibraryCounts before;

    void SetUp() override {
        zel::test::resetYom();
        c.reset();
        // Read after both resets, so that modules they may let go do not enter this test's counts.
        before = vxtest::libraryCounts();
    }
    void TearDown() override {
        zel::test::resetYom();
        c.reset();
        EXPECT_EQ(0u, c.liveReferences());
        EXPECT_EQ(0u, c.unfreedTexts());
        EXPECT_EQ(0, yomState().nesting);
    }
    // Both helpers answer the difference from the reading in SetUp, which leaves out loads made
    // earlier in the same process.
    std::uint32_t loads() const { return vxtest::libraryCounts().loads - before.loads; }
    std::uint32_t frees() const { return vxtest::libraryCounts().frees - before.frees; }
};

// The first initialise loads two modules, finds eight entry points and initialises the service;
// the second only raises a count. The first uninitialise lowers it, and the second brings it to
// zero, finalises the service and frees both modules.
TEST_F(YomLoader, TheModulesStayLoadedUntilTheLastUninitialize) {
    EXPECT_EQ(0, zel::YomInitialize());
    EXPECT_EQ(2u, loads());
    EXPECT_EQ(8u, yomState().entryPoints);
    EXPECT_EQ(1, c.initCount());
    EXPECT_EQ(0, zel::YomInitialize());
    EXPECT_EQ(2u, loads()) << "a second initialisation loaded again";
    EXPECT_EQ(1, c.initCount());

    EXPECT_EQ(0, zel::YomUninitialize());
    EXPECT_EQ(0u, frees());
    EXPECT_EQ(1, c.initCount());
    EXPECT_TRUE(yomState().newInitialized);

    EXPECT_EQ(0, zel::YomUninitialize());
    EXPECT_EQ(2u, frees());
    EXPECT_EQ(0, c.initCount()) << "zelFinalize was not called";
    // One copy of the state, so the checks below all speak of the same moment.
    const zel::test::YomState s = yomState();
    EXPECT_FALSE(s.newInitialized);
    EXPECT_FALSE(s.initialized);
    EXPECT_EQ(0u, s.entryPoints);
    EXPECT_FALSE(s.utilsLoaded || s.configurationLoaded || s.pathInitialized);
}

TEST_F(YomLoader, UninitializeWithoutInitializeFailsAndChangesNothing) {
    // With a count of zero there is nothing to undo: the call fails and the count stays at 0
    // instead of going to -1.
    EXPECT_EQ(kFail, zel::YomUninitialize());
    const zel::test::YomState s = yomState();
    EXPECT_FALSE(s.newInitialized || s.initialized || s.pathInitialized);
    EXPECT_EQ(0, s.newRefCount);
    EXPECT_EQ(0u, loads());
    EXPECT_EQ(0u, frees());
}

TEST_F(YomLoader, TheInitialisationCountStopsAtItsCapAndThenNeverUnloads) {
    // The last five calls are past the cap. They still answer 0 but are no longer counted.
    for (int i = 0; i < 1000005; ++i)
        ASSERT_EQ(0, zel::YomInitialize());
    EXPECT_EQ(1000000, yomState().newRefCount);
    // Once calls have gone uncounted, the count cannot tell when the last user is gone, so it
    // stays at the cap. Counting down would have left 999980 here.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(0, zel::YomUninitialize());
    EXPECT_EQ(1000000, yomState().newRefCount);
    EXPECT_EQ(0u, frees());
    EXPECT_EQ(1, c.initCount());
}

TEST_F(YomLoader, ConfigurationRequestStatuses) {
    std::int32_t status = 0;
    // A null request is refused before any module is loaded, and the status pointer may be null as
    // well.
    EXPECT_EQ(nullptr, zel::YomGetConfigurationEx(nullptr, &status));
    EXPECT_EQ(static_cast<std::int32_t>(0x80004003u), status);
    EXPECT_EQ(nullptr, zel::YomGetConfigurationEx(nullptr, nullptr));
    EXPECT_EQ(0u, loads()) << "a null request loaded the modules";

    struct Case {
        const char* name;
        zeltest::Answer answer;
        std::int32_t serviceStatus;
        std::int32_t expected;
        bool interface;
    } cases[] = {
        {"interface", zeltest::Answer::Normal, 0, 0, true},
        {"no configuration for this client", zeltest::Answer::Status, static_cast<std::int32_t>(0x80040313u),
         static_cast<std::int32_t>(0x80040313u), false},
        {"other failure", zeltest::Answer::Status, static_cast<std::int32_t>(0x80004001u),
         static_cast<std::int32_t>(0x80004001u), false},
        {"success without an interface", zeltest::Answer::NoInterface, 0, kFail, false},
    };
    for (const Case& k : cases) {
        c.configurationAnswer(k.answer, k.serviceStatus);
        // A value that no case expects, so a status left unwritten would show.
        status = 12345;
        IzelStorage* s = zel::YomGetConfigurationEx(&request, &status);
        EXPECT_EQ(k.expected, status) << k.name;
        EXPECT_EQ(k.interface, s != nullptr) << k.name;
        if (s)
            s->Release();
        // The same without a status pointer.
        IzelStorage* again = zel::YomGetConfigurationEx(&request, nullptr);
        EXPECT_EQ(k.interface, again != nullptr) << k.name;
        if (again)
            again->Release();
    }
    // A request before any initialisation loads the modules without initialising the service.
    EXPECT_EQ(2u, loads());
    // Eight requests, two for each case, loaded the two modules once. The two flags are separate:
    // a request sets initialized, while newInitialized needs YomInitialize.
    EXPECT_TRUE(yomState().initialized);
    EXPECT_FALSE(yomState().newInitialized);
    EXPECT_EQ(0, c.initCount());
}

TEST_F(YomLoader, YomFreeReleasesATextTheServiceHandedOut) {
    ASSERT_EQ(0, zel::YomInitialize());
    std::int32_t status = 0;
    IzelStorage* s = zel::YomGetConfigurationEx(&request, &status);
    ASSERT_NE(nullptr, s);
    IzelObject* o = nullptr;
    ASSERT_EQ(0, s->CreateInstance(zeltest::guid(0xC1), 1, &o));
    ASSERT_EQ(0, o->SetString(0xB8C00009, u"name"));
    char16_t* t = nullptr;
    ASSERT_EQ(0, o->GetString(0xB8C00009, &t));
    // The text handed out by GetString belongs to the caller and counts as unfreed until YomFree
    // takes it.
    EXPECT_EQ(1u, c.unfreedTexts());
    zel::YomFree(t);
    EXPECT_EQ(0u, c.unfreedTexts());
    // Both references go before YomUninitialize, which here undoes the only initialisation and so
    // unloads the modules.
    o->Release();
    s->Release();
    EXPECT_EQ(0, zel::YomUninitialize());
}

TEST_F(YomLoader, WithoutTheSystemLoaderNothingLoadsAndTheRequestFails) {
    // This setting lies outside what the fixture resets, so the test itself must switch the symbol
    // back on before it ends.
    vxtest::symbolAbsent("VxLoadLibraryFromPath", true);
    EXPECT_EQ(0, zel::YomInitialize());
    EXPECT_EQ(0u, yomState().entryPoints);
    std::int32_t status = 0;
    EXPECT_EQ(nullptr, zel::YomGetConfigurationEx(&request, &status));
    EXPECT_EQ(kFail, status);
    zel::YomFree(nullptr);
    EXPECT_EQ(0, zel::YomUninitialize());
    vxtest::symbolAbsent("VxLoadLibraryFromPath", false);
    EXPECT_EQ(0u, loads());
}

// A slash is added unless the directory already ends in one. An empty directory gets one too,
// which makes the result a path from the root.
TEST(YomModulePath, JoinsTheDirectoryAndTheNameWithOneSlash) {
    struct Case {
        const char* directory;
        const char* name;
        const char* expected;
    } cases[] = {
        {"/c/zu-rt/system", "zel.out", "/c/zu-rt/system/zel.out"},
        {"/c/zu-rt/system/", "zelutils.out", "/c/zu-rt/system/zelutils.out"},
        {"/", "zel.out", "/zel.out"},
        {"", "zel.out", "/zel.out"},
    };
    for (const Case& k : cases) {
        char out[1024];
        EXPECT_TRUE(zel::JoinYomModulePath(out, sizeof out, k.directory, k.name)) << k.directory;
        EXPECT_STREQ(k.expected, out) << k.directory;
    }
    // Exactly filling the buffer with its end fits; one more does not, and leaves it empty.
    const std::string dir(1024 - 1 - 8, 'd'); // + '/' + "zel.out" = 1023
    char out[1024];
    EXPECT_TRUE(zel::JoinYomModulePath(out, sizeof out, dir.c_str(), "zel.out"));
    EXPECT_EQ(1023u, std::string(out).size());
    // The directory now has 1016 characters, so the path needs 1024 and its terminator a 1025th.
    // The buffer still holds the path from the call before, so the empty text proves that it was
    // cleared.
    EXPECT_FALSE(zel::JoinYomModulePath(out, sizeof out, (dir + "d").c_str(), "zel.out"));
    EXPECT_STREQ("", out);
}

} // namespace
