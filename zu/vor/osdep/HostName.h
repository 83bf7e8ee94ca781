// The name of this controller: the dotted IPv4 address text of its network interface.
#pragma once

#include "zu/vor/StringBase.h"

namespace zu {
namespace vor {
namespace osdep {

// The wide dotted-decimal address text of network interface index 2 (the flag has no effect on
// this target). When the interface or its address cannot be read, "127.0.0.1", and the failure
// is reported as a debug line.
WideString GetInterfaceAddressText(bool unused);

// GetInterfaceAddressText, taken once by the first call (any thread) and kept unchanged until
// the module is unloaded, even when the interface's address changes.
const WideString& GetCachedHostName();

// The first word of text: leading blanks and tabs skipped, then up to the next blank, tab or
// the end.
WideString StripSpaces(const WideString& text);
// The same in place: ends text after its first word and returns the address of that word's
// first character (inside text). text must not be null.
char* StripSpaces(char* text) noexcept;

} // namespace osdep
} // namespace vor
} // namespace zu
