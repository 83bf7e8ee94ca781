// The symbol loader where the system lacks the code-page functions: this executable runs with
// both names made absent before it starts (see tests.cmake).
#include "zu/vor/osdep/RTSymbolLoader.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/AnsiToWide.h"
#include "zu/vor/osdep/OSException.h"
#include "zu/vor/osdep/WideToAnsi.h"

#include "symLib.h"
#include "sysSymTbl.h"

#include <gtest/gtest.h>

#include <string>

using zu::vor::NarrowString;
using zu::vor::WChar;
using zu::vor::WideString;
using zu::vor::exception::InvalidLocale;
using zu::vor::osdep::PosixError;
using zu::vor::osdep::RTSymbolLoader;
namespace osdep = zu::vor::osdep;

namespace {

TEST(RTSymbolLoaderWithoutCodePages, LeavesTheSlotsNull) {
    void* value = nullptr;
    SYM_TYPE type = 0;
    EXPECT_EQ(ERROR, symFindByName(sysSymTbl, "MultiByteToWideChar", &value, &type));
    EXPECT_EQ(ERROR, symFindByName(sysSymTbl, "WideCharToMultiByte", &value, &type));
    // A name that is still found shows that the symbol table works, so the two errors above come
    // from the missing names and not from a broken lookup.
    EXPECT_EQ(OK, symFindByName(sysSymTbl, "VxLoadLibraryFromPath", &value, &type));

    const RTSymbolLoader& loader = RTSymbolLoader::instance();
    EXPECT_EQ(nullptr, loader.multiByteToWideChar());
    EXPECT_EQ(nullptr, loader.wideCharToMultiByte());
    // With both pointers null, the conversions have no system function to call, which the next
    // test relies on.
    EXPECT_EQ(nullptr, osdep::s_MultiByteToWideChar);
    EXPECT_EQ(nullptr, osdep::s_WideCharToMultiByte);
}

TEST(RTSymbolLoaderWithoutCodePages, TheBuiltInConversionServes) {
    const char bytes[] = {'a', '\xE9'};
    WChar wide[2];
    WChar* wideEnd = wide + 2;
    // The built-in conversion refuses the locale name "C" but accepts the empty one. The system
    // functions would ignore the name.
    EXPECT_THROW(osdep::AnsiToWide(bytes, bytes + 2, "C", wide, wideEnd), InvalidLocale);
    ASSERT_EQ(2u, osdep::AnsiToWide(bytes, bytes + 2, "", wide, wideEnd));
    // The byte is widened without a sign: 0xE9 stays 0x00E9 and does not become 0xFFE9.
    EXPECT_EQ(0xE9, wide[1]);

    const WChar units[] = {u'a', 0x100};
    char narrow[1];
    char* narrowEnd = narrow + 1;
    try {
        osdep::WideToAnsi(units, units + 2, "", narrow, narrowEnd);
        ADD_FAILURE() << "no throw";
    } catch (const PosixError& e) {
        // The line identifies the throw of the built-in conversion, as a failure of the system
        // function carries 212.
        EXPECT_EQ(110u, e.line);
    }
    // The same two units convert without a throw when a string is built from them: 0x100 does not
    // fit into a byte and becomes "?".
    const NarrowString text{WideString(units, 2)};
    EXPECT_STREQ("a?", text.c_str());
}

} // namespace
