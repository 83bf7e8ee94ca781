/*
 * Checks how a plug-in's entry name is derived from its module path, and how PlugInLibrary turns
 * the entry's answer into a record of name, id and kinds. The record tests enter FakeEntry in the
 * system symbol table under the name that belongs to k_Path, so constructing a PlugInLibrary
 * reaches it and gets a FakePlugIn. Globals carry instructions to the fake and bring back the host
 * it saw and the number of releases. The instructions must be set before the construction, because
 * that is when the plug-in is questioned.
 */
#include "zu/kestro/main/PlugInLibrary.h"

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"
#include "zu/kestro/plugin/IPlugIn.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/OSException.h"

#include "symLib.h"
#include "sysSymTbl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

using zu::kestro::main::GetPlugInEntryName;
using zu::kestro::main::PlugInLibrary;
using zu::vor::WideString;
namespace plugin = zu::kestro::plugin;

namespace {

std::u16string Text(const WideString& s) {
    return std::u16string(s.c_str(), s.size());
}

// A path passes when it is longer than four characters, has a '.' fourth from the end and no '/'
// after that '.'. The entry is the file name without those four characters plus the suffix, so
// "a.out" gives "a_GetPlugInInterface", and "/c/.out" passes with nothing before the suffix.
TEST(GetPlugInEntryName, ThePathRule) {
    const struct {
        const char16_t* path;
        const char16_t* entry; // null: the path is refused
    } cases[] = {
        {u"/c/zu-rt/system/zu_kestro_plugin_alpha.out", u"zu_kestro_plugin_alpha_GetPlugInInterface"},
        {u"/c/zu-rt/system/zu_kestro_plugin_WendoRTServer.out",
         u"zu_kestro_plugin_WendoRTServer_GetPlugInInterface"},
        {u"a.out", u"a_GetPlugInInterface"},
        {u"/c/x.so1", u"x_GetPlugInInterface"}, // any extension of three characters
        {u"/c/.out", u"_GetPlugInInterface"},
        {u"", nullptr},
        {u".out", nullptr}, // not longer than 4
        {u"/c/zu-rt/system/zu_kestro_pluginx", nullptr},
        {u"/c/x.outx", nullptr},
        {u"/c/x.o", nullptr},
        {u"/c/d./yz", nullptr}, // the '.' of a folder: no extension in the file name
    };
    for (const auto& c : cases) {
        // The trace shows a path as one asterisk for each UTF-16 unit, so a failure at "a.out" is
        // marked by five of them.
        SCOPED_TRACE(std::string(WideString(c.path).size(), '*'));
        if (c.entry != nullptr) {
            EXPECT_EQ(std::u16string(c.entry), Text(GetPlugInEntryName(WideString(c.path))));
            continue;
        }
        // Caught by hand because the file and line carried by the exception are checked too, which
        // EXPECT_THROW alone cannot do.
        try {
            GetPlugInEntryName(WideString(c.path));
            ADD_FAILURE() << "no throw";
        } catch (const zu::vor::exception::InvalidArgument2& e) {
            EXPECT_STREQ("Invalid argument(s): PlugIn DLL path", e.what());
            EXPECT_STREQ("zu/kestro/main/PlugInLibrary", e.file);
            EXPECT_EQ(53u, e.line);
        }
    }
}

// A plug-in behind an entry entered in the symbol table, for a module path that does not exist:
// the entry is found by name all the same.
const char16_t* const k_Path = u"/c/zu-rt/system/zu_kestro_plugin_fake.out";
// Must stay the name that GetPlugInEntryName derives from k_Path, or the library looks up a symbol
// that Enter did not add.
const char* const k_Entry = "zu_kestro_plugin_fake_GetPlugInInterface";

struct FakeSetup {
    bool plugIn2 = true;
    std::string throwsIn; // the operation that throws, or empty
    bool entryAnswersNull = false;
};
FakeSetup g_setup;
int g_releases = 0;
// Starts non-null, so a null found here must have been written by FakeEntry. The address is just
// compared, not dereferenced.
plugin::IPlugInRx* g_entryHost = reinterpret_cast<plugin::IPlugInRx*>(1);

// With plugIn2 set it tells its kinds and id itself; without it getInterface answers null, and the
// record has to come from getName and getType.
class FakePlugIn : public plugin::IPlugIn2, public zu::kestro::IGetInterface {
public:
    WideString getName() override {
        check("getName");
        return WideString(g_setup.plugIn2 ? u"Fake" : u"wendortclient");
    }
    plugin::PlugInType getType() override {
        check("getType");
        return plugin::k_RealTimeClientPlugIn;
    }
    // The count lives outside the object, so it can still be read after the plug-in has deleted
    // itself.
    void release() override {
        ++g_releases;
        delete this;
    }
    void getTypes(zu::vor::Vector<plugin::PlugInType>& types) override {
        check("getTypes");
        types.push_back(plugin::k_RealTimeServerPlugIn);
        // A second, arbitrary kind shows that the record keeps the whole list and passes values
        // through unchanged.
        types.push_back(static_cast<plugin::PlugInType>(9));
    }
    std::uint32_t getID() override {
        check("getID");
        return 4242;
    }
    zu::vor::Interface* getInterface(std::uint32_t id) override {
        check("getInterface");
        // The cast picks the IPlugIn2 base of an object that has two bases.
        return g_setup.plugIn2 && id == 110 ? static_cast<plugin::IPlugIn2*>(this) : nullptr;
    }

private:
    static void check(const char* operation) {
        if (g_setup.throwsIn == operation) {
            throw std::runtime_error(std::string(operation) + " failed");
        }
    }
};

plugin::IPlugIn* FakeEntry(plugin::IPlugInRx* host) {
    // Stored before the null answer is decided, so the host is recorded in both outcomes.
    g_entryHost = host;
    if (g_setup.entryAnswersNull) {
        return nullptr;
    }
    return static_cast<plugin::IPlugIn2*>(new FakePlugIn);
}

class PlugInLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_setup = FakeSetup();
        g_releases = 0;
    }
    // The result is not checked, because a test case may have entered no symbol.
    void TearDown() override { symRemove(sysSymTbl, k_Entry); }

    // Static so that the capture-free lambdas of the case table can call it. A failed ASSERT
    // leaves just this function, not the test that called it.
    static void Enter(void* entry) { ASSERT_EQ(OK, symAdd(sysSymTbl, k_Entry, entry, SYM_TEXT)); }
};

std::string Kinds(const PlugInLibrary& library) {
    std::string text;
    for (const plugin::PlugInType kind : library.types()) {
        text += (text.empty() ? "" : " ") + std::to_string(kind);
    }
    return text;
}

TEST_F(PlugInLibraryTest, TheRecordDescribesThePlugInAndReleasesItOnce) {
    Enter(reinterpret_cast<void*>(&FakeEntry));
    const struct {
        bool plugIn2;
        const char16_t* name;
        std::uint32_t id;
        const char* kinds;
    } cases[] = {
        {true, u"Fake", 4242, "2 9"}, {false, u"wendortclient", 10000, "1"}, // the id of its name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugIn2);
        g_setup.plugIn2 = c.plugIn2;
        // Runs both ways to the single release: by an explicit releasePlugIn, and by the
        // destructor alone.
        for (const bool releaseFirst : {true, false}) {
            g_releases = 0;
            {
                PlugInLibrary library(WideString(k_Path), nullptr);
                EXPECT_EQ(nullptr, g_entryHost);
                EXPECT_EQ(std::u16string(c.name), Text(library.name()));
                EXPECT_EQ(c.id, library.id());
                EXPECT_EQ(c.kinds, Kinds(library));
                ASSERT_NE(nullptr, library.plugIn());
                EXPECT_EQ(0, g_releases);
                if (releaseFirst) {
                    library.releasePlugIn();
                    EXPECT_EQ(nullptr, library.plugIn());
                    // A repeated call must do nothing, as the plug-in has already deleted itself.
                    library.releasePlugIn();
                    EXPECT_EQ(1, g_releases);
                }
            }
            EXPECT_EQ(1, g_releases);
        }
    }
}

// When the constructor throws, the destructor of PlugInLibrary does not run, so the plug-in must
// be released on the way out of the constructor. The cases without IPlugIn2 name just getType and
// getName, the operations that path depends on.
TEST_F(PlugInLibraryTest, AFailureAfterTheEntryGaveAPlugInReleasesIt) {
    Enter(reinterpret_cast<void*>(&FakeEntry));
    const struct {
        bool plugIn2;
        const char* throwsIn;
    } cases[] = {
        {true, "getInterface"}, {true, "getTypes"}, {true, "getName"},
        {true, "getID"},        {false, "getType"}, {false, "getName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.throwsIn);
        g_setup.plugIn2 = c.plugIn2;
        g_setup.throwsIn = c.throwsIn;
        // SetUp runs once for the whole test, so the count is cleared here for each case.
        g_releases = 0;
        try {
            PlugInLibrary library(WideString(k_Path), nullptr);
            ADD_FAILURE() << "no throw";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(c.throwsIn) + " failed", e.what());
        }
        EXPECT_EQ(1, g_releases);
    }
}

TEST_F(PlugInLibraryTest, AnEntryThatGivesNothing) {
    const struct {
        const char* name;
        std::function<void()> setUp;
        const char* what;
        std::uint32_t line; // 0: thrown by the module loader, not here
    } cases[] = {
        {"missing entry", [] {}, "SharedLibrary::getFunctionPointer failed", 0},
        {"entry without an address", [] { Enter(nullptr); }, "SharedLibrary::getFunctionPointer failed", 60},
        {"entry answering null",
         [] {
             g_setup.entryAnswersNull = true;
             Enter(reinterpret_cast<void*>(&FakeEntry));
         },
         "Unexpected Error: Unable to get the Interface from the plug-in.", 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's steps are repeated by hand for each case; otherwise the null symbol of the
        // second case would still be in the table when the third adds its own.
        SetUp();
        c.setUp();
        try {
            PlugInLibrary library(WideString(k_Path), nullptr);
            ADD_FAILURE() << "no throw";
        } catch (const zu::vor::exception::Exception& e) {
            EXPECT_STREQ(c.what, e.what());
            // A missing entry and one without an address give the same text; the line tells that
            // the second is refused by PlugInLibrary itself.
            if (c.line != 0) {
                EXPECT_STREQ("zu/kestro/main/PlugInLibrary", e.file);
                EXPECT_EQ(c.line, e.line);
            }
        }
        EXPECT_EQ(0, g_releases);
        TearDown();
    }
}

} // namespace
