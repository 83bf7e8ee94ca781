/*
 * Checks which of two protocol modes, classic and XT, GetEnabledProtocols leaves on for a service
 * class, given the system INI file and the presence of two runtime modules. For each table row a
 * Setting puts file and modules in place, the console is captured, the function is called, and
 * both flags and the captured text are compared with the row. The Setting lives for one turn of
 * the loop, so no row sees the file of the row before. A second test checks how a library name
 * becomes a full path.
 */
#include "zu/wendoXT/compat/GetEnabledProtocols.h"

#include "support/RuntimeModules.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using zu::vor::WideString;
using zu::wendoXT::compat::GetEnabledProtocols;

namespace {

// Searched for as a substring of the console text, so output around it does not matter, but the
// number in brackets must match exactly.
const char k_assertion[] = "zu/wendoXT/compat/GetEnabledProtocols(181): Release Assertion failed: "
                           "you should not disable all protocol modes";

// The system INI file and the two runtime modules, as a case asks; all removed at the end.
class Setting {
public:
    // The modules are set up before the file is written; at the end the destructor body removes
    // the file before the modules member is destroyed.
    Setting(const char* ini, bool objectEnvironment, bool socket) : modules(objectEnvironment, socket) {
        if (ini != nullptr) {
            // The unnamed stream closes at the end of this statement, so the file is complete
            // before the case calls the function.
            std::ofstream(zuRtHostPath("/zu-rt.ini"), std::ios::binary | std::ios::trunc) << ini;
        }
    }
    ~Setting() { std::remove(zuRtHostPath("/zu-rt.ini").c_str()); }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    testsupport::RuntimeModules modules;
};

// Rows fill this by position: ini to serviceClass are inputs, the last three flags the expected
// outcome.
struct Case {
    const char* name;
    const char* ini; // null: no file
    bool objectEnvironment;
    bool socket;
    const char16_t* serviceClass;
    bool classic;
    bool xt;
    bool asserts;
};

// A missing socket module alone turns classic off, and the XT key alone turns XT off; with both,
// the row expects classic on, XT off and the assertion text. The number 1 turns a mode off under a
// QRX key but not under a Global key.
const Case k_cases[] = {
    {"no file, both modules", nullptr, true, true, u"CONTROLENV_REALTIME", true, true, false},
    {"global XT off", "[wendo]\nGlobal.DisableWendoXT=True\n", true, true, u"CONTROLENV_REALTIME", true,
     false, false},
    {"QRX XT number 1", "[wendo]\nQRX.DisableWendoXT=1\n", true, true, u"CONTROLENV_REALTIME", true, false,
     false},
    {"QRX XT True", "[wendo]\nQRX.DisableWendoXT=True\n", true, true, u"CONTROLENV_REALTIME", true, false,
     false},
    {"QRX XT 0", "[wendo]\nQRX.DisableWendoXT=0\n", true, true, u"CONTROLENV_REALTIME", true, true, false},
    {"QRX XT -1 is no number", "[WENDO]\nqrx.disablewendoxt=-1\n", true, true, u"CONTROLENV_REALTIME", true,
     true, false},
    {"a later key does not enable again", "[wendo]\nGlobal.DisableWendo=True\nQRX.DisableWendo=False\n", true,
     true, u"CONTROLENV_REALTIME", false, true, false},
    {"global classic off", "[wendo]\nGlobal.DisableWendo=true\n", true, true, u"PROCESS", false, true, false},
    {"not a bool leaves the mode", "[wendo]\nGlobal.DisableWendo=1\nGlobal.DisableWendoXT=yes\n", true, true,
     u"CONTROLENV_REALTIME", true, true, false},
    {"other section", "[ZFV]\nGlobal.DisableWendoXT=True\n", true, true, u"CONTROLENV_REALTIME", true, true,
     false},
    {"socket module missing, XT off", "[wendo]\nGlobal.DisableWendoXT=True\n", true, false,
     u"CONTROLENV_REALTIME", true, false, true},
    {"socket module missing", nullptr, true, false, u"CONTROLENV_REALTIME", false, true, false},
    {"object module missing, QRX class", nullptr, false, true, u"CONTROLENV_BROWSER", false, true, false},
    {"object module missing, other prefix", nullptr, false, true, u"SECURITY_DOMAIN", true, true, false},
    {"class in lower case", "[wendo]\nQRX.DisableWendoXT=2\n", true, true, u"controlenv_realtime", true,
     false, false},
    {"class in lower case, object module missing", nullptr, false, true, u"controlenv_realtime", false, true,
     false},
    {"prefix keys of another class", "[wendo]\nDomain.DisableWendoXT=True\n", true, true, u"SECURITY_DOMAIN",
     true, false, false},
    {"unlisted class reads the global keys", "[wendo]\nGlobal.DisableWendoXT=True\n", false, true,
     u"Unlisted", true, false, false},
    {"unlisted class reads no prefix key", "[wendo]\nQRX.DisableWendoXT=1\nQRX.DisableWendo=True\n", false,
     true, u"Unlisted", true, true, false},
    {"unlisted class probes the socket module", nullptr, true, false, u"Unlisted", false, true, false},
};

TEST(GetEnabledProtocolsTest, ModesFromSettingsAndModules) {
    ASSERT_NE(std::getenv("ZU_RT_ROOT"), nullptr) << "run the test through ctest";
    zu::vor::osdep::ScopedConsoleLevels levels(0, true);
    for (const Case& c : k_cases) {
        SCOPED_TRACE(c.name);
        Setting setting(c.ini, c.objectEnvironment, c.socket);
        vxtest::ConsoleCapture console;
        // Both flags start as the opposite of what the row expects, so a call that leaves one
        // unwritten fails.
        bool classic = !c.classic;
        bool xt = !c.xt;
        GetEnabledProtocols(WideString(c.serviceClass), classic, xt);
        EXPECT_EQ(c.classic, classic);
        EXPECT_EQ(c.xt, xt);
        const std::string text = console.take();
        EXPECT_EQ(c.asserts, text.find(k_assertion) != std::string::npos) << text;
    }
}

TEST(GetEnabledProtocolsTest, SystemLibraryPathAppendsTheExtension) {
    const WideString path = zu::wendoXT::compat::SystemLibraryPath(WideString(u"qysock_impl"));
    // Built from pointer and size, so a wrong size fails too.
    EXPECT_EQ(std::u16string(u"/c/zu-rt/system/qysock_impl.out"), std::u16string(path.c_str(), path.size()));
}

} // namespace
