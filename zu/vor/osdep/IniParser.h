// The INI parser: reads a whole INI file into memory and answers lookups of its values.
//
// Plain functions over plain records; every failure is a negative status word, nothing
// throws. A repeated section is merged into the first one, a repeated key replaces the
// earlier value in place, section names and keys are compared without regard to the case
// of ASCII letters and to surrounding blanks, and one pair of enclosing double quotes is
// removed from each value. Entries "<name> Line1", "<name> Line2", ... of one section are
// joined into one entry <name>. Blanks are the bytes 0x01 to 0x20 and 0x7F.
//
// A handle must not be used by two threads at once: lookups change its section cache and
// its value buffer.
#pragma once

#include "zu/vor/osdep/ListMem.h"
#include "zu/vor/osdep/MemBlock.h"

#include <cstdint>
#include <cstdio>

namespace zu {
namespace vor {
namespace osdep {

// Status words. Lookups answer kIniFound or kIniNotFound (0) on success.
constexpr std::int32_t kIniOk = 0;
constexpr std::int32_t kIniNotFound = 0;
constexpr std::int32_t kIniFound = 1;
constexpr std::int32_t kIniWideText = -3;       // a UTF-16 or UTF-32 byte-order mark
constexpr std::int32_t kIniNoMemory = -12;      // any allocation while parsing or decoding
constexpr std::int32_t kIniCannotOpen = -5001;  // the file cannot be opened
constexpr std::int32_t kIniReadError = -5002;   // the stream reported a read error
constexpr std::int32_t kIniNotInt = -5021;      // not a signed 32-bit decimal
constexpr std::int32_t kIniNotUnsigned = -5022; // not an unsigned 32-bit decimal
constexpr std::int32_t kIniNotBool = -5024;     // neither "True" nor "False"

struct IniEntry {
    char* key;   // trimmed
    char* value; // trimmed, enclosing double quotes removed; never empty as read from a line
};

struct IniSection {
    char* name;       // trimmed
    ListMem* entries; // IniEntry*, in the order in which the keys first appeared
};

struct IniHandle {
    ListMem* sections;       // IniSection*, in the order in which the names first appeared
    IniSection* lastSection; // found by the last lookup; null for none
    MemBlock valueBuffer;    // the result of IniGetString
};

// Reads one line of source into out (capacity + 1 bytes); see IniLineFileInputFunction.
using IniLineInputFunction = std::int32_t (*)(void* source, char* out, std::int32_t capacity,
                                              std::int32_t* endOfFile, std::int32_t* endOfLine,
                                              std::int32_t* lineNumber);

// A new empty handle, or null when memory runs out.
IniHandle* IniNew() noexcept;

// Frees every section, its entries, the value buffer and the handle; nothing for null.
void IniFree(IniHandle* handle) noexcept;

// Parses the file at the controller path `path` (opened "rb" through the controller's
// file-system mapping). 0; kIniCannotOpen; kIniWideText; kIniReadError; kIniNoMemory (also
// for a null handle); or the negative result of a failed seek. After a failure in the middle
// of the file, what was built before it stays in the handle.
std::int32_t IniReadFile(IniHandle* handle, const char* path) noexcept;

// Checks the byte-order mark at the start of stream (a UTF-8 mark is skipped, a UTF-16 or
// UTF-32 one gives kIniWideText) and parses the rest as single bytes.
std::int32_t IniReadStream(IniHandle* handle, std::FILE* stream) noexcept;

// Discards the handle's sections, then builds new ones from the lines that input reads from
// source. 0, kIniNoMemory, or input's negative status.
std::int32_t IniParse(IniHandle* handle, IniLineInputFunction input, void* source) noexcept;

// 1 when the section exists, else 0.
std::int32_t IniSectionExists(IniHandle* handle, const char* section) noexcept;

// 1 when the section has the key, else 0.
std::int32_t IniEntryExists(IniHandle* handle, const char* section, const char* key) noexcept;

// 1 with *value the stored text (valid until the next parse or IniFree), or 0 with null.
std::int32_t IniGetValue(IniHandle* handle, const char* section, const char* key,
                         const char** value) noexcept;

// 1 with *value the value after escape decoding; 0 when the key is missing, kIniNoMemory;
// *value is null unless 1. The text lies in the handle's value buffer and stays valid until
// the next IniGetString on the same handle. Escapes: \\ \n \t \xHH \" (and a bare "), any
// other escaped character stands for itself; a decoded zero byte ends the text.
std::int32_t IniGetString(IniHandle* handle, const char* section, const char* key,
                          const char** value) noexcept;

// 1 with the value; 0 when the key is missing or its value blank; kIniNotInt. *value is
// written only for 1.
std::int32_t IniGetInt(IniHandle* handle, const char* section, const char* key, std::int32_t* value) noexcept;

// As IniGetInt, for 0 to 4294967295 (no '-' at all); kIniNotUnsigned.
std::int32_t IniGetUnsigned(IniHandle* handle, const char* section, const char* key,
                            std::uint32_t* value) noexcept;

// 1 with 1 for "True" and 0 for "False" (either case, blanks around ignored); 0 when the key
// is missing or its value blank; kIniNotBool. *value is written only for 1.
std::int32_t IniGetBool(IniHandle* handle, const char* section, const char* key,
                        std::int32_t* value) noexcept;

// Comparisons for ListMemFind over the handle's lists: name is a zero-terminated text, element
// points to an IniSection* or IniEntry* element. 0 when equal. The plain forms compare byte
// for byte; the forms with I ignore the case of ASCII letters, leading blanks on both sides,
// and trailing blanks of the longer side.
std::int32_t IniCompareSectionToName(const void* name, const void* element) noexcept;
std::int32_t IniCompareISectionToName(const void* name, const void* element) noexcept;
std::int32_t IniCompareEntryToName(const void* name, const void* element) noexcept;
std::int32_t IniCompareIEntryToName(const void* name, const void* element) noexcept;

} // namespace osdep
} // namespace vor
} // namespace zu
