/*
 * Answers typed settings reads from a parser handle that is filled when the manager is built.
 * Reads without a section forward to the overload with one, using the default section; that
 * overload replaces empty names with built-in ones and asks the parser. Reloading swaps the handle
 * under the same manager, so later reads see the new contents.
 */
#include "zu/vor/osdep/INIFileManager.h"

#include "zu/vor/osdep/IniParser.h"

#include <new>

namespace zu {
namespace vor {
namespace osdep {

namespace {

// Constant-initialised: managers are built by settings readers that run during the static
// initialisation of other files.
constexpr char k_defaultSectionName[] = "Quorvex";
constexpr char k_defaultKeyName[] = "Default";
constexpr char k_systemIniPath[] = "/zu-rt.ini";

// The result may point into name, so it is valid only as long as name lives and is unchanged.
const char* determineSection(const NarrowString& name) noexcept {
    return name.empty() ? k_defaultSectionName : name.c_str();
}

const char* determineKey(const NarrowString& name) noexcept {
    return name.empty() ? k_defaultKeyName : name.c_str();
}

} // namespace

INIFileManager::INIFileManager(const NarrowString& path, const NarrowString& defaultSection)
    : defaultSection(defaultSection), path(path) {
    // Needs path, which the initialiser list has already copied.
    reload();
}

INIFileManager::~INIFileManager() {
    IniFree(m_handle);
}

bool INIFileManager::reload() noexcept {
    // The old handle goes before the file is read again, so a failed reload does not bring the
    // earlier values back.
    IniFree(m_handle);
    m_handle = IniNew();
    // Without a handle the file is not read at all. After a read error the handle stays, with
    // whatever was parsed.
    m_loaded = m_handle != nullptr && IniReadFile(m_handle, path.c_str()) == kIniOk;
    return m_loaded;
}

bool INIFileManager::readBool(const NarrowString& section, const NarrowString& key, bool& value) noexcept {
    // The parser delivers an integer, so it goes to a local first and the caller's value is
    // written only on success.
    std::int32_t found = 0;
    if (IniGetBool(m_handle, determineSection(section), determineKey(key), &found) != kIniFound) {
        return false;
    }
    value = found != 0;
    return true;
}

bool INIFileManager::readInt(const NarrowString& section, const NarrowString& key,
                             std::int32_t& value) noexcept {
    return IniGetInt(m_handle, determineSection(section), determineKey(key), &value) == kIniFound;
}

bool INIFileManager::readUnsigned(const NarrowString& section, const NarrowString& key,
                                  std::uint32_t& value) noexcept {
    return IniGetUnsigned(m_handle, determineSection(section), determineKey(key), &value) == kIniFound;
}

bool INIFileManager::readString(const NarrowString& section, const NarrowString& key,
                                NarrowString& value) noexcept {
    const char* found = nullptr;
    if (IniGetString(m_handle, determineSection(section), determineKey(key), &found) != kIniFound) {
        return false;
    }
    // Copied aside first: a failed allocation must leave the caller's value as it was.
    try {
        NarrowString copy(found);
        // The swap cannot fail for lack of memory; the caller's old text is released with copy.
        value.swap(copy);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool INIFileManager::readBool(const NarrowString& key, bool& value) noexcept {
    // An empty default section still ends up as the built-in one, because the called overload does
    // the replacing.
    return readBool(defaultSection, key, value);
}

bool INIFileManager::readInt(const NarrowString& key, std::int32_t& value) noexcept {
    return readInt(defaultSection, key, value);
}

bool INIFileManager::readUnsigned(const NarrowString& key, std::uint32_t& value) noexcept {
    return readUnsigned(defaultSection, key, value);
}

bool INIFileManager::readString(const NarrowString& key, NarrowString& value) noexcept {
    return readString(defaultSection, key, value);
}

NarrowString GetSystemIniPath() {
    return NarrowString(k_systemIniPath);
}

} // namespace osdep
} // namespace vor
} // namespace zu
