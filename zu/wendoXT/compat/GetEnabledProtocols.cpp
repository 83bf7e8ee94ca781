/*
 * Decides which of two protocol modes stay enabled by gathering reasons to disable them.
 * GetEnabledProtocols starts with both disable flags false and passes them through the global INI
 * keys, the keys of the service class and the module probes, each of which can only set a flag.
 * The flags are inverted into the two results at the end, where a last check keeps one mode on.
 */
#include "zu/wendoXT/compat/GetEnabledProtocols.h"

#include "zu/vor/osdep/DebugOutput.h"
#include "zu/vor/osdep/FileSystem.h"
#include "zu/vor/osdep/INIFileManager.h"
#include "zu/vor/osdep/Path.h"
#include "zu/vor/osdep/SharedLibrary.h"

#include <string>

namespace zu {
namespace wendoXT {
namespace compat {

using zu::vor::NarrowString;
using zu::vor::WideString;
using zu::vor::osdep::INIFileManager;

namespace {

struct ClassPrefix {
    const zu::vor::WChar* serviceClass;
    const char* prefix;
};

// Maps a service class to the first part of its INI key names. Three classes share "QRX" and so
// share its keys and its extra checks.
const ClassPrefix k_prefixes[] = {
    {u"CLASSADS", "QYADS"},
    {u"PROCESS", "QRX"},
    {u"CONTROLENV_BROWSER", "QRX"},
    {u"CONTROLENV_REALTIME", "QRX"},
    {u"SECURITY_DOMAIN", "Domain"},
    {u"AlarmServer", "AlarmServer"},
    {u"ZU_REQUEST_PROCESSOR", "RequestProcessor"},
    {u"TimeSync", "TimeSynch"},
};

// Null for a class not in the table.
const char* ServiceClassKeyPrefix(const WideString& serviceClass) {
    for (const ClassPrefix& entry : k_prefixes) {
        if (zu::vor::osdep::CompareNoCase(serviceClass.c_str(), entry.serviceClass) == 0) {
            return entry.prefix;
        }
    }
    return nullptr;
}

NarrowString Key(const char* prefix, const char* suffix) {
    return NarrowString((std::string(prefix) + suffix).c_str());
}

bool ModuleExists(const zu::vor::WChar* module) {
    return zu::vor::osdep::FileExists(SystemLibraryPath(WideString(module)));
}

} // namespace

WideString SystemLibraryPath(const WideString& module) {
    return zu::vor::osdep::JoinPath(zu::vor::osdep::GetSystemDirectory(),
                                    zu::vor::osdep::AppendLibraryExtension(module));
}

bool ProbeObjectEnvironmentLibrary() {
    return ModuleExists(u"qyobenv_impl");
}

bool ProbeSocketLibrary() {
    return ModuleExists(u"qysock_impl");
}

// A flag that is already true is not read again, so a false under a class prefix cannot undo a
// true under "Global".
void ReadDisableKeys(INIFileManager& ini, const char* prefix, bool& disableClassic, bool& disableXT) {
    if (!disableClassic) {
        ini.readBool(Key(prefix, ".DisableWendo"), disableClassic);
    }
    if (!disableXT) {
        ini.readBool(Key(prefix, ".DisableWendoXT"), disableXT);
    }
}

// Reads the number form of a key that ReadDisableKeys later reads as a bool. A value of 0 leaves
// the flag as it was.
void ReadQRXDisableXT(INIFileManager& ini, bool& disableXT) {
    std::uint32_t number = 0;
    if (ini.readUnsigned(NarrowString("QRX.DisableWendoXT"), number) && number > 0) {
        disableXT = true;
    }
}

void GetEnabledProtocols(const WideString& serviceClass, bool& classic, bool& xt) {
    bool disableClassic = false;
    bool disableXT = false;
    INIFileManager ini(zu::vor::osdep::GetSystemIniPath(), NarrowString("wendo"));

    ReadDisableKeys(ini, "Global", disableClassic, disableXT);

    if (const char* prefix = ServiceClassKeyPrefix(serviceClass)) {
        // Testing the prefix instead of the class name covers all the classes that map to "QRX".
        if (zu::vor::osdep::CompareNoCase(prefix, "QRX") == 0) {
            if (!disableXT) {
                ReadQRXDisableXT(ini, disableXT);
            }
            if (!disableClassic && !ProbeObjectEnvironmentLibrary()) {
                disableClassic = true;
            }
        }
        ReadDisableKeys(ini, prefix, disableClassic, disableXT);
    }

    // Applies to every service class, listed in the table or not.
    if (!disableClassic && !ProbeSocketLibrary()) {
        disableClassic = true;
    }

    classic = !disableClassic;
    xt = !disableXT;
    // With "Global.DisableWendo" true and "QRX.DisableWendoXT" 1, class "PROCESS" arrives here
    // with both modes off and leaves with classic true and xt false. The fallback holds even when
    // a missing module was what disabled the classic mode.
    if (!classic && !xt) {
        zu::vor::osdep::OutputReleaseAssertion("0", "you should not disable all protocol modes",
                                               "zu/wendoXT/compat/GetEnabledProtocols", 181);
        classic = true;
    }
}

} // namespace compat
} // namespace wendoXT
} // namespace zu
