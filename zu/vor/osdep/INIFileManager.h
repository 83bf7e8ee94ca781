// The reader of one INI file: parses the whole file once, at construction, and answers typed
// reads by section and key.
//
// Every read returns true and writes its value only when the key holds a valid value of that
// type. A missing file, section or key, a blank or unconvertible value or a failed allocation
// gives false and leaves the value as it was, so each caller sets its default first (or
// applies it on false). No read throws. An empty section name reads the section "Quorvex", an
// empty key the key "Default". Names are compared without regard to ASCII case.
//
// A manager belongs to one thread; readers build a short-lived one for the few keys they need:
//     INIFileManager ini(GetSystemIniPath(), "ZFV");
//     std::int32_t bound = 10000000;
//     ini.readInt("MessageQueueUpperBound", bound);
#pragma once

#include "zu/vor/Noncopyable.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

struct IniHandle;

class INIFileManager : private Noncopyable {
public:
    // Copies both texts and parses the file at the controller path `path`. A file that cannot
    // be opened or read leaves a manager whose reads answer false (or only what was parsed
    // before a read error).
    INIFileManager(const NarrowString& path, const NarrowString& defaultSection);
    ~INIFileManager();

    // Parses the file again into a new parser handle; true when the whole file was parsed.
    bool reload() noexcept;
    // The result of the last parse.
    bool isLoaded() const noexcept { return m_loaded; }

    // "True" or "False" in any case, blanks around ignored.
    bool readBool(const NarrowString& section, const NarrowString& key, bool& value) noexcept;
    // A signed 32-bit decimal.
    bool readInt(const NarrowString& section, const NarrowString& key, std::int32_t& value) noexcept;
    // An unsigned 32-bit decimal without a minus sign.
    bool readUnsigned(const NarrowString& section, const NarrowString& key, std::uint32_t& value) noexcept;
    // The value after escape decoding (\n \t \xHH \\ \").
    bool readString(const NarrowString& section, const NarrowString& key, NarrowString& value) noexcept;

    // The same reads in the default section given at construction.
    bool readBool(const NarrowString& key, bool& value) noexcept;
    bool readInt(const NarrowString& key, std::int32_t& value) noexcept;
    bool readUnsigned(const NarrowString& key, std::uint32_t& value) noexcept;
    bool readString(const NarrowString& key, NarrowString& value) noexcept;

    // The section name given at construction; the reads above that take a section do not apply
    // it by themselves.
    const NarrowString defaultSection;
    // The controller path of the file.
    const NarrowString path;

private:
    IniHandle* m_handle = nullptr;
    bool m_loaded = false;
};

// The controller path of the system's settings file, "/zu-rt.ini". It is mapped to a host
// path only where the file is opened.
NarrowString GetSystemIniPath();

} // namespace osdep
} // namespace vor
} // namespace zu
