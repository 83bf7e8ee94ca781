// Which protocol modes a service may use: the classic mode and the XT mode, decided by the keys
// of section "wendo" of the system INI file and by the runtime modules in the system directory.
//
// A mode is disabled by the first source that disables it; no later key enables it again. A
// missing file, section or key, or a value of the wrong type, leaves a mode enabled. At least
// one mode is always answered: with both off, a release assertion is raised and the classic
// mode is enabled.
//
// Any thread; keeps no state between calls.
#pragma once

#include "zu/vor/StringBase.h"

namespace zu {
namespace vor {
namespace osdep {
class INIFileManager;
}
} // namespace vor

namespace wendoXT {
namespace compat {

// serviceClass is compared without regard to ASCII case.
void GetEnabledProtocols(const zu::vor::WideString& serviceClass, bool& classic, bool& xt);

// The parts, each consulted only for a mode not yet disabled.

// prefix + ".DisableWendo" and prefix + ".DisableWendoXT" as bools.
void ReadDisableKeys(zu::vor::osdep::INIFileManager& ini, const char* prefix, bool& disableClassic,
                     bool& disableXT);
// "QRX.DisableWendoXT" as an unsigned decimal: above 0 disables the XT mode.
void ReadQRXDisableXT(zu::vor::osdep::INIFileManager& ini, bool& disableXT);
// True when the runtime module exists as a regular file in the system directory.
bool ProbeObjectEnvironmentLibrary();
bool ProbeSocketLibrary();
// The system directory joined with the module name and its library extension.
zu::vor::WideString SystemLibraryPath(const zu::vor::WideString& module);

} // namespace compat
} // namespace wendoXT
} // namespace zu
