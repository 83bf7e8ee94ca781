/*
 * Runs SharedLibrary against real test modules and counts how often each module is open.
 * Constructing an object loads a module, copying loads it again under a handle of its own, and
 * destroying or unloading frees that one handle. Function lookup goes through the system symbol
 * table, which the modules share, so tests that add or hide a symbol there must undo it before
 * later loads and lookups.
 */
#include "zu/vor/osdep/SharedLibrary.h"

#include "zu/vor/osdep/DebugOutputTest.h"
#include "zu/vor/osdep/OSException.h"

#include "symLib.h"
#include "sysSymTbl.h"
#include "vxSymbolsTest.h"
#include "vxworksTest.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

using zu::vor::NarrowString;
using zu::vor::WChar;
using zu::vor::WideString;
using zu::vor::osdep::AppendLibraryExtension;
using zu::vor::osdep::PosixError;
using zu::vor::osdep::SharedLibrary;

namespace {

const char* const kSource = "zu/vor/osdep/SharedLibrary";
const WChar* const kAlpha = u"/c/zu-rt/system/zu_testlib_alpha";
const WChar* const kBeta = u"/c/zu-rt/system/zu_testlib_beta.out";

std::u16string Text(const WideString& s) {
    // Takes the length from size(), so a zero unit inside the name would be compared too.
    return std::u16string(s.c_str(), s.size());
}

std::string HostPath(const char* controllerPath) {
    return zuRtHostPath(controllerPath);
}

std::uint32_t OpenCount(const char* controllerPath) {
    // Handles are counted per host file, so the name must be given with its extension.
    return vxtest::libraryOpenCount(HostPath(controllerPath).c_str());
}

using ValueFunction = int (*)();

int Call(void* function) {
    // The pointer must not be null. Callers therefore look the name up with false as second
    // argument, which throws for an unknown name instead of returning null.
    return reinterpret_cast<ValueFunction>(function)();
}

// Expects f to throw the PosixError of this file with that text and line, error number 0.
template <typename F>
void ExpectPosixError(const char* text, std::uint32_t line, F f) {
    try {
        f();
        ADD_FAILURE() << text << ": no throw";
    } catch (const PosixError& e) {
        EXPECT_STREQ(text, e.what());
        EXPECT_STREQ(kSource, e.file);
        EXPECT_EQ(line, e.line);
        EXPECT_EQ(0, e.whatcode());
        EXPECT_EQ(0, e.getErrorCode());
    }
}

// Only the part behind the last slash decides, and it must be non-empty and free of dots.
// "/c/zu-rt.d/lib" has "lib" there and gets the extension, while "/c/dir/" has nothing there and
// stays as it is.
TEST(AppendLibraryExtension, OnlyAFileNameWithoutAnyDot) {
    struct {
        const WChar* name;
        const WChar* completed;
    } const cases[] = {
        {u"zuqrxxts", u"zuqrxxts.out"},
        {u"/c/zu-rt/system/zuqrxxts", u"/c/zu-rt/system/zuqrxxts.out"},
        {u"/c/zu-rt.d/lib", u"/c/zu-rt.d/lib.out"}, // a "." in a directory does not count
        {u"lib.out", u"lib.out"},
        {u"lib.so", u"lib.so"},
        {u"lib.", u"lib."},
        {u".hidden", u".hidden"},
        {u"/c/dir/", u"/c/dir/"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::u16string(c.completed), Text(AppendLibraryExtension(c.name)))
            << NarrowString(c.name).c_str();
    }
}

TEST(SharedLibrary, AModuleThatCannotBeLoaded) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the load is tried. The name below has no extension and reaches this file once ".out" is
    // appended.
    std::ofstream(HostPath("/c/zu-rt/system/not_a_module.out")) << "text\n";
    const vxtest::LibraryCounts before = vxtest::libraryCounts();
    for (const WChar* name : {u"/c/zu-rt/system/no_such_module", u"/c/zu-rt/system/not_a_module",
                              u"/c/zu-rt/system/zu_testlib_needy"}) {
        // A load that fails does not throw; it leaves an object with handle 0, whose destructor
        // has nothing to free.
        SharedLibrary library(name, true, false);
        EXPECT_FALSE(library.isLoaded()) << NarrowString(name).c_str();
        EXPECT_EQ(0u, library.handle());
    }
    const vxtest::LibraryCounts after = vxtest::libraryCounts();
    EXPECT_EQ(before.loads, after.loads);
    EXPECT_EQ(before.frees, after.frees); // no unloader was called
}

TEST(SharedLibrary, LoadsWithTheCompletedNameAndLooksUpGlobally) {
    SharedLibrary notLoaded;
    EXPECT_FALSE(notLoaded.isLoaded());
    EXPECT_TRUE(notLoaded.name().empty());
    // With true as second argument a missing name gives null instead of an exception.
    EXPECT_EQ(nullptr, notLoaded.getFunctionPointer(NarrowString("zuTestAlphaValue"), true));
    {
        SharedLibrary alpha(kAlpha, true, false);
        ASSERT_TRUE(alpha.isLoaded());
        EXPECT_EQ(u"/c/zu-rt/system/zu_testlib_alpha.out", Text(alpha.name()));
        EXPECT_EQ(1u, OpenCount("/c/zu-rt/system/zu_testlib_alpha.out"));
        EXPECT_EQ(17, Call(alpha.getFunctionPointer(NarrowString("zuTestAlphaValue"), false)));

        // Another module's library, and one that is not loaded at all, find alpha's function.
        SharedLibrary beta(kBeta, true, false);
        ASSERT_TRUE(beta.isLoaded());
        EXPECT_EQ(17, Call(beta.getFunctionPointer(WideString(u"zuTestAlphaValue"), false)));
        EXPECT_EQ(17, Call(notLoaded.getFunctionPointer(NarrowString("zuTestAlphaValue"), false)));
        EXPECT_EQ(29, Call(alpha.getFunctionPointer(NarrowString("zuTestBetaValue"), false)));

        EXPECT_EQ(nullptr, alpha.getFunctionPointer(NarrowString("zuTestNoSuchName"), true));
        // The same unknown name as above, this time with false, must throw.
        ExpectPosixError("SharedLibrary::getFunctionPointer failed", 345,
                         [&] { alpha.getFunctionPointer(WideString(u"zuTestNoSuchName"), false); });
        // A name registered with a null value is found: null is its value.
        ASSERT_EQ(OK, symAdd(sysSymTbl, "zuTestNullName", nullptr, SYM_DATA));
        EXPECT_EQ(nullptr, alpha.getFunctionPointer(NarrowString("zuTestNullName"), false));
        symRemove(sysSymTbl, "zuTestNullName");
    }
    // Unloaded with the last library.
    EXPECT_EQ(0u, OpenCount("/c/zu-rt/system/zu_testlib_alpha.out"));
}

TEST(SharedLibrary, ACopyLoadsTheModuleOnceMoreAndEachUnloadsItsOwn) {
    const char* const path = "/c/zu-rt/system/zu_testlib_alpha.out";
    const vxtest::LibraryCounts before = vxtest::libraryCounts();
    {
        SharedLibrary original(kAlpha, true, false);
        // Sharing the handle would make both destructors free the same one. The copy loads the
        // completed name again instead, so the file is open twice and each object owns one handle.
        SharedLibrary copy(original);
        ASSERT_TRUE(copy.isLoaded());
        EXPECT_NE(original.handle(), copy.handle());
        EXPECT_EQ(Text(original.name()), Text(copy.name()));
        EXPECT_EQ(2u, OpenCount(path));

        // A copy of a library that is not loaded loads nothing.
        SharedLibrary idle;
        SharedLibrary idleCopy(idle);
        EXPECT_FALSE(idleCopy.isLoaded());
        EXPECT_EQ(2u, OpenCount(path));
    }
    vxtest::LibraryCounts after = vxtest::libraryCounts();
    // Two loads and two frees are the original and the copy; the idle pair adds to neither count.
    EXPECT_EQ(before.loads + 2, after.loads);
    EXPECT_EQ(before.frees + 2, after.frees);
    EXPECT_EQ(0u, OpenCount(path));

    // Assignment: the target gives up its own module and loads the source's once more.
    {
        SharedLibrary target(kBeta, true, false);
        const SharedLibrary source(kAlpha, true, false);
        // Before this, beta and alpha are open once each. Afterwards beta is closed and alpha is
        // open twice, once for the source and once for the target.
        target = source;
        EXPECT_EQ(0u, OpenCount("/c/zu-rt/system/zu_testlib_beta.out"));
        EXPECT_EQ(2u, OpenCount(path));
        EXPECT_EQ(u"/c/zu-rt/system/zu_testlib_alpha.out", Text(target.name()));
        SharedLibrary& self = target; // a plain self-assignment is a compiler warning
        // The count must stay at 2: a self-assignment may neither lose the module nor leave an
        // additional handle open.
        target = self;
        EXPECT_EQ(2u, OpenCount(path));
    }
    EXPECT_EQ(0u, OpenCount(path));
}

TEST(SharedLibrary, UnloadAndTheDestroyFlag) {
    const char* const path = "/c/zu-rt/system/zu_testlib_alpha.out";
    const vxtest::LibraryCounts before = vxtest::libraryCounts();
    {
        SharedLibrary library(kAlpha, true, false);
        library.unload();
        EXPECT_FALSE(library.isLoaded());
        // The first unload cleared the handle, so this call and the destructor do nothing. That is
        // why just one free is counted for the whole block.
        library.unload();
    }
    EXPECT_EQ(before.frees + 1, vxtest::libraryCounts().frees);

    // Not unloaded on destruction: the module stays until its handle is freed.
    auto kept = std::make_unique<SharedLibrary>(kAlpha, false, false);
    // Must be read before the object goes, since the handle is then the only way to free the
    // module.
    const SharedLibrary::Handle handle = kept->handle();
    kept.reset();
    EXPECT_EQ(1u, OpenCount(path));
    // Frees the module by hand, because other tests expect its open count to come back to 0.
    EXPECT_EQ(OK, VxFreeLibrary(handle, 0));
}

TEST(SharedLibrary, AMissingLoaderOrUnloader) {
    // The loader is looked up by name at run time, so hiding its symbol makes the constructor
    // itself throw.
    vxtest::symbolAbsent("VxLoadLibraryFromPath", true);
    ExpectPosixError("SharedLibrary::load got error loading library loader symbol", 299,
                     [] { SharedLibrary library(kAlpha, true, false); });
    // An empty name needs no loader.
    SharedLibrary empty(u"", true, false);
    EXPECT_FALSE(empty.isLoaded());
    vxtest::symbolAbsent("VxLoadLibraryFromPath", false);

    // A symbol that exists with a null value is a different failure from a missing one and has its
    // own message. Calling through it would jump to address 0.
    ASSERT_EQ(OK, symAdd(sysSymTbl, "VxLoadLibraryFromPath", nullptr, SYM_TEXT));
    ExpectPosixError("SharedLibrary::load loaded symbol OK but value was NULL", 303,
                     [] { SharedLibrary library(kAlpha, true, false); });
    // The null entry has to go before the next load, which needs the real loader.
    symRemove(sysSymTbl, "VxLoadLibraryFromPath");

    // An explicit unload throws and keeps the module.
    SharedLibrary library(kAlpha, true, false);
    ASSERT_TRUE(library.isLoaded());
    vxtest::symbolAbsent("VxFreeLibrary", true);
    ExpectPosixError("SharedLibrary::unload got error loading library unloader symbol", 322,
                     [&] { library.unload(); });
    vxtest::symbolAbsent("VxFreeLibrary", false);
    ASSERT_EQ(OK, symAdd(sysSymTbl, "VxFreeLibrary", nullptr, SYM_TEXT));
    ExpectPosixError("SharedLibrary::unload loaded symbol OK but value was NULL", 326,
                     [&] { library.unload(); });
    symRemove(sysSymTbl, "VxFreeLibrary");
    // Both failed unloads left the handle in place, so the destructor can still free the module
    // now that the unloader is back.
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(1u, OpenCount("/c/zu-rt/system/zu_testlib_alpha.out"));
}

TEST(SharedLibrary, TheDestructorReportsAFailedUnloadAndKeepsTheModule) {
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    auto library = std::make_unique<SharedLibrary>(kAlpha, true, false);
    // Kept for the clean-up at the end, as the destructor is going to fail to free the module.
    const SharedLibrary::Handle handle = library->handle();
    ASSERT_NE(0u, handle);

    vxtest::symbolAbsent("VxFreeLibrary", true);
    // An exception leaving a destructor would end the program, so the error of unload has to be
    // caught there and written to the console.
    EXPECT_NO_THROW(library.reset());
    vxtest::symbolAbsent("VxFreeLibrary", false);

    const std::string report = console.take();
    EXPECT_NE(std::string::npos,
              report.find("SharedLibrary::unload got error loading library unloader symbol"))
        << report;
    EXPECT_NE(std::string::npos, report.find("zu/vor/osdep/SharedLibrary(")) << report;
    EXPECT_EQ(1u, OpenCount("/c/zu-rt/system/zu_testlib_alpha.out"));
    // The module is still open because its unload failed, so the test frees it directly.
    EXPECT_EQ(OK, VxFreeLibrary(handle, 0));
}

} // namespace
