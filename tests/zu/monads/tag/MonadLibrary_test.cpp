/*
 * Obtains the tag library in two ways, by a module path and by calling its entry function, and
 * checks that both give a handle offering the single class Tag. Names are matched without regard
 * to case, and a class handed out has to be released by the caller. The last test makes the
 * entry's allocations fail one after the other and expects null plus a console message. After each
 * test the fixture checks that no library is still open.
 */
#include "zu/monads/tag/MonadLibrary.h"

#include "support/FailingNew.h"
#include "support/NoLiveValues.h"
#include "support/TextOf.h"

#include "zu/kestro/MonadLibrary.h"
#include "zu/kestro/monad/IMonadClass.h"
#include "zu/monads/tag/TagMonadClass.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxSymbolsTest.h"
#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

using testsupport::Text;
using zu::kestro::monad::IMonadClass;
using zu::monads::tag::TagMonadClass;
using zu::vor::WideString;

class TagLibraryTest : public testsupport::NoLiveValues {
protected:
    void TearDown() override {
        // Reset first, so that a test which stopped early cannot leave a planned failure for the
        // checks below.
        g_failAllocation = 0;
        // The handles are locals of the test bodies, so their destructors have run by now.
        EXPECT_EQ(0u, vxtest::libraryCounts().open);
        NoLiveValues::TearDown();
    }
};

std::vector<std::string> Names(zu::kestro::MonadLibrary& library) {
    std::vector<std::string> names;
    for (const WideString& name : library.getClassNames()) {
        names.push_back(Text(name));
    }
    return names;
}

TEST_F(TagLibraryTest, AModuleNamedAfterTheEngineFindsTheEnginesEntry) {
    zu::kestro::MonadLibrary library(WideString(u"/c/zu-rt/system/KESTRORT.mnd"));
    ASSERT_NE(nullptr, library.getLibrary());
    EXPECT_NE(nullptr, dynamic_cast<zu::monads::tag::MonadLibrary*>(library.getLibrary()));
    EXPECT_EQ((std::vector<std::string>{"Tag"}), Names(library));
    IMonadClass* first = library.getClass(WideString(u"tag"));
    IMonadClass* second = library.getClass(WideString(u"TAG"));
    EXPECT_NE(nullptr, dynamic_cast<TagMonadClass*>(first));
    EXPECT_NE(nullptr, dynamic_cast<TagMonadClass*>(second));
    // Two lookups give two objects, hence the two releases.
    EXPECT_NE(first, second);
    EXPECT_EQ(nullptr, library.getClass(WideString(u"Alarm")));
    first->release();
    second->release();
}

TEST_F(TagLibraryTest, TheEntryCalledDirectly) {
    // As the monad class loader does: a handle without module.
    zu::kestro::MonadLibrary library(zu_monads_tag_NewMonadLibrary());
    EXPECT_EQ((std::vector<std::string>{"Tag"}), Names(library));
    IMonadClass* tag = library.getClass(WideString(u"Tag"));
    ASSERT_NE(nullptr, tag);
    EXPECT_EQ("tag", Text(tag->getClassInfo().name));
    tag->release();
}

TEST_F(TagLibraryTest, AnAllocationFailureIsReportedAndAnsweredWithNull) {
    if (!ZU_TEST_FAILING_NEW) {
        GTEST_SKIP() << "no allocation failures under the thread checker";
    }
    zu::vor::osdep::ScopedConsoleLevels levels(0, true);
    // The library itself, then its class entry (texts and lists come from the module allocator).
    for (int failing = 1; failing <= 2; ++failing) {
        SCOPED_TRACE(failing);
        vxtest::ConsoleCapture console;
        g_failAllocation = failing;
        zu::kestro::monad::IMonadLibrary* library = zu_monads_tag_NewMonadLibrary();
        // Switched off before the checks, because the strings and messages they build allocate
        // too.
        g_failAllocation = 0;
        EXPECT_EQ(nullptr, library);
        const std::string text = console.take();
        EXPECT_NE(std::string::npos, text.find("zu/monads/tag/MonadLibrary")) << text;
        // What a null entry gives: a handle without classes.
        zu::kestro::MonadLibrary handle(library);
        EXPECT_TRUE(Names(handle).empty());
    }
}

} // namespace
