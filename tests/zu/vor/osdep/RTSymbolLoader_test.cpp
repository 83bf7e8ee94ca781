// The symbol loader where the system offers the code-page functions (the platform's default).
#include "zu/vor/osdep/RTSymbolLoader.h"

#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/AnsiToWide.h"
#include "zu/vor/osdep/OSException.h"
#include "zu/vor/osdep/WideToAnsi.h"

#include "codePageLib.h"
#include "enetLib.h"

#include <gtest/gtest.h>

#include <string>

using zu::vor::NarrowString;
using zu::vor::WChar;
using zu::vor::WideString;
using zu::vor::osdep::PosixError;
using zu::vor::osdep::RTSymbolLoader;
namespace osdep = zu::vor::osdep;

namespace {

// A conversion made while this file's statics are initialised, which may come before the
// loader's own turn: the built-in conversion would refuse the locale name.
bool ConvertedEarly() {
    const char bytes[] = "ab";
    WChar out[2];
    WChar* outEnd = out + 2;
    // An exception that left the initialiser of a static would end the program before any test
    // ran, so a failure is turned into false.
    try {
        return osdep::AnsiToWide(bytes, bytes + 2, "C", out, outEnd) == 2;
    } catch (...) {
        return false;
    }
}
// Evaluated before the tests run, and checked later in FindsWhatTheSystemOffers.
const bool g_convertedEarly = ConvertedEarly();

TEST(RTSymbolLoader, FindsWhatTheSystemOffers) {
    const RTSymbolLoader& loader = RTSymbolLoader::instance();
    // Both calls must answer the same object, so the functions found are shared by all users.
    EXPECT_EQ(&loader, &RTSymbolLoader::instance());
    // The functions are linked into this program too, so their addresses can be compared with what
    // the loader found.
    EXPECT_EQ(&MultiByteToWideChar, loader.multiByteToWideChar());
    EXPECT_EQ(&WideCharToMultiByte, loader.wideCharToMultiByte());
    EXPECT_EQ(&enetGetNetworkDeviceCount, loader.enetGetNetworkDeviceCount());
    EXPECT_EQ(&enetGetIPAddressByIndex, loader.enetGetIPAddressByIndex());
    EXPECT_EQ(&enetGetMACAddressByIndex, loader.enetGetMACAddressByIndex());
    // The conversions use what the loader found.
    EXPECT_EQ(loader.multiByteToWideChar(), osdep::s_MultiByteToWideChar);
    EXPECT_EQ(loader.wideCharToMultiByte(), osdep::s_WideCharToMultiByte);
    EXPECT_TRUE(g_convertedEarly);
}

TEST(SystemCodePagePath, ConvertsThroughTheSystemFunctions) {
    // Any locale name is accepted and ignored.
    const char bytes[] = {'a', '\xE9', '\xFF'};
    WChar wide[3];
    WChar* wideEnd = wide + 3;
    EXPECT_EQ(3u, osdep::AnsiToWideLength(bytes, bytes + 3, "no such locale"));
    ASSERT_EQ(3u, osdep::AnsiToWide(bytes, bytes + 3, "no such locale", wide, wideEnd));
    // Each byte becomes the unit of the same value, and 0xFF is not mistaken for -1 or an end
    // mark.
    EXPECT_EQ((std::u16string{u'a', 0xE9, 0xFF}), std::u16string(wide, wideEnd));

    // 0xE9 fits into one byte, while 0x20AC does not and becomes "?". Each unit still gives one
    // byte, so the length asked for beforehand matches the number written.
    const WChar units[] = {u'a', 0xE9, 0x20AC};
    char narrow[3];
    char* narrowEnd = narrow + 3;
    EXPECT_EQ(3u, osdep::WideToAnsiLength(units, units + 3, "C"));
    ASSERT_EQ(3u, osdep::WideToAnsi(units, units + 3, "C", narrow, narrowEnd));
    EXPECT_EQ((std::string{'a', '\xE9', '?'}), std::string(narrow, narrowEnd));

    // The strings convert through them too.
    const NarrowString text{WideString(units, 3)};
    EXPECT_EQ((std::string{'a', '\xE9', '?'}), std::string(text.c_str(), text.size()));
    // 0xE9 comes back as the unit 0x00E9, so bytes above ASCII survive the way through the
    // strings.
    const WideString back(NarrowString("\xE9t\xE9"));
    EXPECT_EQ((std::u16string{0xE9, u't', 0xE9}), std::u16string(back.c_str(), back.size()));
}

TEST(SystemCodePagePath, TooLittleRoomIsTheSystemFunctionsFailure) {
    const char bytes[] = "abc";
    const WChar units[] = u"abc";
    WChar wide[3];
    // The end is set one short of the array, so three characters meet room for two.
    WChar* wideEnd = wide + 2;
    try {
        osdep::AnsiToWide(bytes, bytes + 3, "", wide, wideEnd);
        ADD_FAILURE() << "no throw";
    } catch (const PosixError& e) {
        EXPECT_STREQ("zu/vor/osdep/AnsiToWide", e.file);
        EXPECT_EQ(205u, e.line);
        // The reason given by the system function, ERANGE, stays available from the exception,
        // while file and line tell which conversion failed.
        EXPECT_EQ(ERANGE, e.whatcode());
    }
    char narrow[3];
    // The same shortage in the other direction, with its own file and line, so the two failures
    // can be told apart.
    char* narrowEnd = narrow + 2;
    try {
        osdep::WideToAnsi(units, units + 3, "", narrow, narrowEnd);
        ADD_FAILURE() << "no throw";
    } catch (const PosixError& e) {
        EXPECT_STREQ("zu/vor/osdep/WideToAnsi", e.file);
        EXPECT_EQ(212u, e.line);
        EXPECT_EQ(ERANGE, e.whatcode());
    }
}

} // namespace
