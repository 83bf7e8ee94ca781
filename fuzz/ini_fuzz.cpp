// The INI parser over any file content, read through a stream as the file reader does, then every
// typed lookup (the escapes of strings decoded) on every entry it built. Every section and entry
// that was built is found again by its own name; a lookup answers only its documented statuses
// and writes its result only when it answers found.
// fuzz max_len: 8192
#include "FuzzCheck.h"
#include "zu/vor/osdep/IniParser.h"
#include "zu/vor/osdep/ListMem.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdio.h> // fmemopen

using fuzzcheck::Require;
namespace os = zu::vor::osdep;

namespace {

void CheckEntry(os::IniHandle* ini, const char* section, const os::IniEntry& entry) {
    Require(os::IniEntryExists(ini, section, entry.key) == 1, "an entry is found by its key");
    const char* stored = nullptr;
    Require(os::IniGetValue(ini, section, entry.key, &stored) == 1 && stored != nullptr,
            "an entry's value is found by its key");
    const std::size_t storedLength = std::strlen(stored);

    const char* text = nullptr;
    const std::int32_t s = os::IniGetString(ini, section, entry.key, &text);
    Require(s == 1 || s == os::kIniNoMemory, "a string lookup finds the entry");
    if (s == 1)
        Require(text != nullptr && std::strlen(text) <= storedLength, "decoding escapes never lengthens");
    else
        Require(text == nullptr, "a failed string lookup gives no text");

    std::int32_t i = 0x5A5A5A5A;
    const std::int32_t si = os::IniGetInt(ini, section, entry.key, &i);
    Require(si == 1 || si == 0 || si == os::kIniNotInt, "an integer lookup answers a known status");
    Require(si == 1 || i == 0x5A5A5A5A, "an integer is written only when found");

    std::uint32_t u = 0xA5A5A5A5u;
    const std::int32_t su = os::IniGetUnsigned(ini, section, entry.key, &u);
    Require(su == 1 || su == 0 || su == os::kIniNotUnsigned, "an unsigned lookup answers a known status");
    Require(su == 1 || u == 0xA5A5A5A5u, "an unsigned value is written only when found");
    if (si == 1 && su == 1 && i >= 0)
        Require(static_cast<std::uint32_t>(i) == u, "a value both lookups read is the same number");

    std::int32_t b = 7;
    const std::int32_t sb = os::IniGetBool(ini, section, entry.key, &b);
    Require(sb == 1 || sb == 0 || sb == os::kIniNotBool, "a truth lookup answers a known status");
    Require(sb == 1 ? (b == 0 || b == 1) : b == 7, "a truth value is written only when found, as 0 or 1");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // fmemopen refuses an empty buffer: an empty file is the one-byte buffer read as nothing.
    std::uint8_t none = 0;
    std::FILE* stream =
        size == 0 ? ::fmemopen(&none, 1, "rb") : ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (stream == nullptr)
        return 0;
    if (size == 0)
        std::fgetc(stream);
    os::IniHandle* ini = os::IniNew();
    Require(ini != nullptr, "a handle is made");
    const std::int32_t status = os::IniReadStream(ini, stream);
    std::fclose(stream);
    Require(status == os::kIniOk || status == os::kIniWideText || status == os::kIniNoMemory ||
                status == os::kIniReadError,
            "reading answers a known status");
    const std::int32_t sections = os::ListMemCount(ini->sections);
    for (std::int32_t si = 1; si <= sections; ++si) {
        os::IniSection* section = *static_cast<os::IniSection**>(os::ListMemAt(ini->sections, si));
        Require(os::IniSectionExists(ini, section->name) == 1, "a section is found by its name");
        const std::int32_t entries = os::ListMemCount(section->entries);
        for (std::int32_t ei = 1; ei <= entries; ++ei) {
            const os::IniEntry* entry = *static_cast<os::IniEntry**>(os::ListMemAt(section->entries, ei));
            CheckEntry(ini, section->name, *entry);
        }
    }
    os::IniFree(ini);
    return 0;
}
