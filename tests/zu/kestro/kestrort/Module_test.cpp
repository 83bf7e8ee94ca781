// The module as the controller's loader sees it: a program that carries only the kernel and the
// time service, exported, loads kestrort.out, finds its three entries by name, starts and stops it.
#include "symLib.h"
#include "sysSymTbl.h"
#include "vxLoadLibrary.h"
#include "vxworksTest.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

template <typename Function>
Function Entry(const char* name) {
    void* value = nullptr;
    SYM_TYPE type = 0;
    if (symFindByName(sysSymTbl, name, &value, &type) != OK) {
        return nullptr;
    }
    return reinterpret_cast<Function>(value);
}

} // namespace

TEST(Module, LoadsStartsStopsAndUnloadsInAProgramOfThePlatformOnly) {
    const int tasks = vxtest::runningTasks();
    VX_LIBRARY_HANDLE module = VxLoadLibraryFromPath(zuRtHostPath("/kestrort.out").c_str(), 0);
    ASSERT_NE(VX_LIBRARY_HANDLE(0), module) << "errno " << errno;

    auto version = Entry<char** (*)()>("nZUVersion_KESTRORT_getVersionStringArray");
    auto init = Entry<void (*)()>("kestrort_StartupLibraryInit");
    auto cleanup = Entry<void (*)()>("kestrort_StartupLibraryCleanup");
    ASSERT_NE(nullptr, version);
    ASSERT_NE(nullptr, init);
    ASSERT_NE(nullptr, cleanup);
    EXPECT_STREQ("nZUVersion_OriginalFilename=kestrort.out", version()[3]);

    vxtest::ConsoleCapture console;
    init();
    vxtest::SpawnRecord thread;
    ASSERT_TRUE(vxtest::spawnRecordByName("Kestro Message Processing Thread", thread));
    EXPECT_EQ(65536u, thread.stackSize);
    EXPECT_EQ(100, thread.priority);
    cleanup();
    EXPECT_TRUE(vxtest::waitTaskEnd(thread.id, 30000));
    for (int i = 0; i < 3000 && vxtest::runningTasks() != tasks; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(tasks, vxtest::runningTasks());
    // Nothing failed on the way: no release assertion, no debug line.
    EXPECT_EQ("", console.take());

    EXPECT_EQ(OK, VxFreeLibrary(module, 0));
}
