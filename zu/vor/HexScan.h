// Steps that walk a wide text with a cursor and an ok flag: the Guid parser and the reader of
// adapter addresses chain them and test the flag once at the end. Each step does nothing once
// the flag is clear, and none reads at or past end: there the flag is cleared instead.
#pragma once

#include "zu/vor/WChar.h"

#include <cstdint>

namespace zu {
namespace vor {

// The value of the hexadecimal digit at the cursor (0-9, a-f, A-F), advancing by one unit.
// Any other unit clears the flag and still advances; 0 is returned then, and when the flag was
// already clear or the cursor is at end (no advance in those two cases).
std::uint32_t ReadHexDigit(const WChar*& cursor, const WChar* end, bool& ok);

// Advances past the unit at the cursor when it is c; otherwise clears the flag and stays.
void ExpectChar(const WChar*& cursor, const WChar* end, WChar c, bool& ok);

// Two digits per byte of the field, most significant first. With the flag still set after the
// last digit, stores the value at out and advances out by one field; otherwise stores nothing
// and leaves out (the cursor stays behind the digits read so far).
void ReadHexField(const WChar*& cursor, const WChar* end, std::uint8_t*& out, bool& ok);
void ReadHexField(const WChar*& cursor, const WChar* end, std::uint16_t*& out, bool& ok);
void ReadHexField(const WChar*& cursor, const WChar* end, std::uint32_t*& out, bool& ok);

} // namespace vor
} // namespace zu
