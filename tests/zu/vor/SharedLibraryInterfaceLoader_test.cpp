#include "zu/vor/SharedLibraryInterfaceLoader.h"

#include "modules/TestService.h"

#include "zu/vor/osdep/DebugOutputTest.h"

#include "symLib.h"
#include "sysSymTbl.h"
#include "vxLoadLibrary.h"
#include "vxSymbolsTest.h"
#include "vxworksTest.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zu::vor::IRefCounted;
using zu::vor::NarrowString;
using zu::vor::SharedLibraryInterface;
using zu::vor::SharedLibraryInterfaceLoader;
using zu::vor::StatusChain;
using zu::vor::WideString;
using zu::vor::osdep::SharedLibrary;
using zu::vortest::IOtherService;
using zu::vortest::ITestService;

namespace {

constexpr std::int32_t kGeneralFailure = zu::vor::exception::ErrorCode(0x80004005u);
constexpr std::int32_t kNotFound = zu::vor::exception::ErrorCode(0x8ABC7021u);
constexpr std::int32_t kRefused = zu::vor::exception::ErrorCode(0x8ABC5007u);
// The entry of the test library: zu::vortest::GetInterface(unsigned long, zu::vor::StatusChain&).
const char* const kModuleEntry = "_ZN2zu7vortest12GetInterfaceEmRNS_3vor11StatusChainE";

// A service that counts its references and its destruction, with a counted stand-in of another
// interface.
int g_destroyed = 0;

class CountedService : public ITestService {
public:
    void addRef() override { ++refs; }
    void release() override {
        if (--refs == 0) {
            delete this;
        }
    }
    std::int32_t answer() override { return 7; }
    ~CountedService() override { ++g_destroyed; }
    int refs = 0;
};

class CountedOther : public IOtherService {
public:
    void addRef() override { ++refs; }
    void release() override {
        if (--refs == 0) {
            delete this;
        }
    }
    void other() override {}
    ~CountedOther() override { ++g_destroyed; }
    int refs = 0;
};

// What the registered entries saw and answer.
struct EntryCall {
    unsigned long id;
    StatusChain* status;
    std::int32_t codeOnEntry;
};
std::vector<EntryCall> g_calls;
std::int32_t g_answerCode = 0;
bool g_answerNull = false;
CountedService* g_lastService = nullptr;

IRefCounted* ServiceEntry(unsigned long id, StatusChain& status) {
    g_calls.push_back({id, &status, status.getCode()});
    status.reset(g_answerCode);
    if (g_answerNull) {
        return nullptr;
    }
    g_lastService = new CountedService;
    return g_lastService;
}

IRefCounted* OtherEntry(unsigned long id, StatusChain& status) {
    g_calls.push_back({id, &status, status.getCode()});
    status.reset(0);
    return new CountedOther;
}

// Paths the module loader was asked for while recording; it loads nothing.
std::vector<std::string> g_loadedPaths;
VX_LIBRARY_HANDLE RecordingLoader(const char* path, int) {
    g_loadedPaths.push_back(path);
    return 0;
}

class InterfaceLoader : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_loadedPaths.clear();
        g_answerCode = 0;
        g_answerNull = false;
        g_lastService = nullptr;
        g_destroyed = 0;
        ASSERT_EQ(OK,
                  symAdd(sysSymTbl, "zuTestServiceEntry", reinterpret_cast<void*>(&ServiceEntry), SYM_TEXT));
        ASSERT_EQ(OK, symAdd(sysSymTbl, "zuTestOtherEntry", reinterpret_cast<void*>(&OtherEntry), SYM_TEXT));
    }
    void TearDown() override {
        symRemove(sysSymTbl, "zuTestServiceEntry");
        symRemove(sysSymTbl, "zuTestOtherEntry");
        if (recording_) {
            symRemove(sysSymTbl, "VxLoadLibraryFromPath");
        }
    }
    // Until the end of the test, the module loader only records.
    void recordLoads() {
        ASSERT_EQ(OK, symAdd(sysSymTbl, "VxLoadLibraryFromPath", reinterpret_cast<void*>(&RecordingLoader),
                             SYM_TEXT));
        recording_ = true;
    }

    bool recording_ = false;
};

void FillChain(StatusChain& status) {
    status.reset(5);
    status.setMessage(WideString(u"old message"));
    status.addLink(-3, nullptr);
}

TEST_F(InterfaceLoader, ConstructionStartsTheChainAfresh) {
    StatusChain status;
    FillChain(status);
    SharedLibraryInterfaceLoader loader(2000, status, NarrowString("zuTestServiceEntry"));
    EXPECT_EQ(kGeneralFailure, status.getCode());
    EXPECT_EQ(nullptr, status.getMessage());
    EXPECT_EQ(nullptr, status.getLinks());
}

TEST_F(InterfaceLoader, AMissingEntry) {
    StatusChain status;
    SharedLibraryInterfaceLoader loader(2000, status, NarrowString("zuTestNoSuchEntry"));
    status.setMessage(WideString(u"set after"));
    status.addLink(-3, nullptr);
    const SharedLibrary library;
    EXPECT_EQ(nullptr, loader.getInterface(library));
    EXPECT_EQ(kNotFound, status.getCode());
    EXPECT_EQ(nullptr, status.getMessage());
    EXPECT_NE(nullptr, status.getLinks()); // the links stay
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(InterfaceLoader, SuccessHoldsOneReference) {
    StatusChain status;
    SharedLibraryInterfaceLoader loader(2000, status, NarrowString("zuTestServiceEntry"));
    const SharedLibrary library;
    IRefCounted* counted = loader.getInterface(library);
    ASSERT_NE(nullptr, counted);
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(2000u, g_calls[0].id);
    EXPECT_EQ(&status, g_calls[0].status);
    EXPECT_EQ(kGeneralFailure, g_calls[0].codeOnEntry);
    EXPECT_EQ(0, status.getCode());
    EXPECT_EQ(1, g_lastService->refs);
    counted->release();
    EXPECT_EQ(1, g_destroyed);
}

TEST_F(InterfaceLoader, ANegativeCodeReleasesTheObject) {
    StatusChain status;
    SharedLibraryInterfaceLoader loader(2000, status, NarrowString("zuTestServiceEntry"));
    g_answerCode = kRefused;
    EXPECT_EQ(nullptr, loader.getInterface(SharedLibrary()));
    EXPECT_EQ(kRefused, status.getCode());
    EXPECT_EQ(1, g_destroyed);

    // A success without an object gives nothing, and nothing is released.
    g_answerCode = 1;
    g_answerNull = true;
    EXPECT_EQ(nullptr, loader.getInterface(SharedLibrary()));
    EXPECT_EQ(1, status.getCode());
    EXPECT_EQ(1, g_destroyed);
}

TEST_F(InterfaceLoader, TheHolderLoadsFromTheSystemDirectoryAndKeepsTheModule) {
    const std::string modulePath = zuRtHostPath("/c/zu-rt/system/zu_testsvc.out");
    StatusChain status;
    {
        SharedLibraryInterface<ITestService> holder;
        ASSERT_TRUE(
            holder.load(u"zu_testsvc", zu::vortest::k_TestServiceId, NarrowString(kModuleEntry), status));
        EXPECT_EQ(0, status.getCode());
        ASSERT_NE(nullptr, holder.get());
        EXPECT_EQ(42, holder.get()->answer());
        EXPECT_TRUE(holder.library().isLoaded());
        EXPECT_STREQ("/c/zu-rt/system/zu_testsvc.out", NarrowString(holder.library().name()).c_str());
        // The try's own handle is closed; the holder's copy keeps the module.
        EXPECT_EQ(1u, vxtest::libraryOpenCount(modulePath.c_str()));
    }
    // The interface went before the module.
    EXPECT_EQ(0u, vxtest::libraryOpenCount(modulePath.c_str()));

    // An id the library does not answer: its code, nothing held, nothing kept loaded.
    SharedLibraryInterface<ITestService> holder;
    EXPECT_FALSE(holder.load(u"zu_testsvc", 1, NarrowString(kModuleEntry), status));
    EXPECT_EQ(zu::vor::exception::ErrorCode(0x80004002u), status.getCode());
    EXPECT_EQ(nullptr, holder.get());
    EXPECT_EQ(0u, vxtest::libraryOpenCount(modulePath.c_str()));
}

TEST_F(InterfaceLoader, TheTriesOfAName) {
    recordLoads();
    const std::string inSystemDirectory = zuRtHostPath("/c/zu-rt/system/zuqrxxts.out");
    StatusChain status;

    // No entry anywhere: the system directory, then the bare name.
    SharedLibraryInterface<ITestService> holder;
    EXPECT_FALSE(holder.load(u"zuqrxxts", 2000, NarrowString("zuTestNoSuchEntry"), status));
    EXPECT_EQ((std::vector<std::string>{inSystemDirectory, "zuqrxxts.out"}), g_loadedPaths);
    EXPECT_EQ(kNotFound, status.getCode());

    // The entry refuses: each try starts with a fresh chain.
    g_loadedPaths.clear();
    g_answerCode = kRefused;
    EXPECT_FALSE(holder.load(u"zuqrxxts", 2000, NarrowString("zuTestServiceEntry"), status));
    EXPECT_EQ(2u, g_loadedPaths.size());
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(kGeneralFailure, g_calls[0].codeOnEntry);
    EXPECT_EQ(kGeneralFailure, g_calls[1].codeOnEntry);
    EXPECT_EQ(2, g_destroyed);

    // A success on the first try ends there; the entry is found globally, so the holder has an
    // interface from a library that is not loaded.
    g_loadedPaths.clear();
    g_answerCode = 0;
    ASSERT_TRUE(holder.load(u"zuqrxxts", 2000, NarrowString("zuTestServiceEntry"), status));
    EXPECT_EQ((std::vector<std::string>{inSystemDirectory}), g_loadedPaths);
    EXPECT_EQ(7, holder.get()->answer());
    EXPECT_FALSE(holder.library().isLoaded());
    EXPECT_EQ(1, g_lastService->refs);

    // A second load replaces the interface and releases the first.
    CountedService* first = g_lastService;
    ASSERT_TRUE(holder.load(u"zuqrxxts", 2000, NarrowString("zuTestServiceEntry"), status));
    EXPECT_NE(first, g_lastService);
    EXPECT_EQ(3, g_destroyed);

    // An absolute name is tried once, as it is.
    g_loadedPaths.clear();
    EXPECT_FALSE(holder.load(u"/x/lib", 2000, NarrowString("zuTestNoSuchEntry"), status));
    EXPECT_EQ((std::vector<std::string>{zuRtHostPath("/x/lib.out")}), g_loadedPaths);
    // The holder keeps what it had.
    EXPECT_EQ(g_lastService, holder.get());
    holder.releaseInterface();
    EXPECT_EQ(nullptr, holder.get());
    EXPECT_EQ(4, g_destroyed);
}

TEST_F(InterfaceLoader, AnInterfaceOfAnotherTypeIsReportedAndReleased) {
    recordLoads();
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    StatusChain status;
    SharedLibraryInterface<ITestService> holder;
    EXPECT_FALSE(holder.load(u"zuqrxxts", 2000, NarrowString("zuTestOtherEntry"), status));
    EXPECT_EQ(nullptr, holder.get());
    EXPECT_FALSE(holder.library().isLoaded());
    EXPECT_EQ(1, g_destroyed);
    // The entry succeeded, so the chain says so and the bare name is not tried.
    EXPECT_EQ(0, status.getCode());
    EXPECT_EQ(1u, g_loadedPaths.size());
    EXPECT_EQ("zu/vor/LoadSharedLibrary(283): Release Assertion failed: if getInterfaceFunc() succeeds, the "
              "returned pointer should be castable to the desired interface\a\n",
              console.take());
}

} // namespace
