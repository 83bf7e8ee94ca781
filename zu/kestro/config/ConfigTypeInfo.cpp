/*
 * Decides whether one configuration type may change a node owned by another, using two settings
 * and a table of registered types, all held in static members. The settings are matched against
 * fixed word lists, and a missing or unusable text yields a default instead of an error.
 * Registration fills the table that the lookups and flag setters search; they use find, so asking
 * about an unknown id never adds it. canModify consults the table only when the settings leave the
 * decision to priorities.
 */
#include "zu/kestro/config/ConfigTypeInfo.h"

#include "zu/kestro/config/ConfigTypeInfoTest.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/DebugOutput.h"
#include "zu/vor/osdep/INIFileManager.h"

namespace zu {
namespace kestro {
namespace config {

// The record stays as first registered; only the two flags beside it change afterwards.
struct ConfigTypeInfo::Entry {
    ConfigTypeInfo info;
    bool updating;
    bool dirty;
};

namespace {

using vor::NarrowString;

constexpr const char* k_SourceFile = "zu/kestro/config/ConfigTypeInfo";

// An accepted value text and what it selects.
template <typename Value>
struct Choice {
    const char* text;
    Value value;
};

// Constant-initialised, so the table is ready before the dynamic initialisers below search it.
constexpr Choice<ConfigPreferenceMethod> k_methods[] = {
    {k_ConfigPrefMeth_Default_Name, ConfigPreferenceMethod::Default},
    {k_ConfigPrefMeth_Last_Name, ConfigPreferenceMethod::Last},
    {k_ConfigPrefMeth_SpecificThenDefault_Name, ConfigPreferenceMethod::SpecificThenDefault},
    {k_ConfigPrefMeth_SpecificThenLast_Name, ConfigPreferenceMethod::SpecificThenLast},
};

// Only these ids can be chosen as the preferred type through the settings; an id registered by a
// further plug-in has no text here.
constexpr Choice<std::uint32_t> k_types[] = {
    {k_ConfigType_Unknown_Name, k_ConfigTypeUnknown},
    {k_ConfigType_WendoDynamic_Name, k_ConfigTypeWendoDynamic},
    {k_ConfigType_File_Name, k_ConfigTypeFile},
    {k_ConfigType_ZEL_Name, k_ConfigTypeZEL},
    {k_ConfigType_ControllerEngine_Name, k_ConfigTypeControllerEngine},
};

void ReportInvalidValue(const NarrowString& value, const char* key) noexcept {
    try {
        // The word "Default" for ConfigPrefMeth matches no entry, so the text becomes "Invalid
        // value:Default for ini key: ConfigPrefMeth".
        const NarrowString message =
            NarrowString("Invalid value:") + value + NarrowString(" for ini key: ") + NarrowString(key);
        vor::osdep::OutputReleaseAssertion("false", message.c_str(), k_SourceFile, __LINE__);
    } catch (...) {
        // Only the text can fail to build; the default stands all the same.
    }
}

// The value of key in the settings section matched against the accepted texts. A missing or
// blank value gives the default silently, any other text the release assertion and the default.
// Runs during static initialisation: the settings path and the assertion output are ready then,
// and nothing thrown may leave it.
template <typename Value, std::size_t N>
Value ReadSetting(const char* key, const Choice<Value> (&choices)[N], Value fallback) noexcept {
    try {
        vor::osdep::INIFileManager ini(vor::osdep::GetSystemIniPath(), k_ConfigPrefMeth_INISection);
        NarrowString value;
        if (!ini.readString(key, value)) {
            return fallback;
        }
        for (const Choice<Value>& choice : choices) {
            if (value.equalsNoCase(choice.text)) {
                return choice.value;
            }
        }
        ReportInvalidValue(value, key);
    } catch (...) {
        // Only the copies of the texts can fail; the default stands.
    }
    return fallback;
}

ConfigPreferenceMethod ReadPreferenceMethod() noexcept {
    return ReadSetting(k_configPrefMeth_KeyName, k_methods, ConfigPreferenceMethod::Default);
}

std::uint32_t ReadPreferredType() noexcept {
    return ReadSetting(k_ConfigType_Specific_KeyName, k_types, k_ConfigTypeZEL);
}

} // namespace

// These initialisers run in the order written, with map_ last; registerType needs map_
// constructed, so it must not run from an earlier static initialiser.
ConfigPreferenceMethod ConfigTypeInfo::configPreferenceMethod_ = ReadPreferenceMethod();
std::uint32_t ConfigTypeInfo::prefered_ = ReadPreferredType();
std::map<std::uint32_t, ConfigTypeInfo::Entry> ConfigTypeInfo::map_;

void ConfigTypeInfo::registerType(const ConfigTypeInfo& info) {
    // emplace leaves an existing entry alone, flags included, so registering an id again cannot
    // lose a pending dirty mark.
    map_.emplace(info.typeId, Entry{info, false, false});
}

bool ConfigTypeInfo::hasCapability(std::uint32_t mask, std::uint32_t typeId) {
    const auto found = map_.find(typeId);
    // One shared bit is enough: mask 3 is met by capabilities 1, while mask 0 is never met.
    return found != map_.end() && (found->second.info.capabilities & mask) != 0;
}

std::uint32_t ConfigTypeInfo::getPriority(std::uint32_t typeId) {
    const auto found = map_.find(typeId);
    return found != map_.end() ? found->second.info.priority : 0;
}

void ConfigTypeInfo::setUpdating(std::uint32_t typeId, bool updating) {
    const auto found = map_.find(typeId);
    if (found != map_.end()) {
        found->second.updating = updating;
    }
}

void ConfigTypeInfo::setDirty(std::uint32_t typeId) {
    const auto found = map_.find(typeId);
    if (found != map_.end()) {
        found->second.dirty = true;
    }
}

bool ConfigTypeInfo::testAndClearDirty(std::uint32_t typeId) {
    const auto found = map_.find(typeId);
    if (found == map_.end()) {
        return false;
    }
    // Reading and clearing together means one mark is reported once, however often setDirty ran
    // before.
    const bool dirty = found->second.dirty;
    found->second.dirty = false;
    return dirty;
}

bool ConfigTypeInfo::canModify(std::uint32_t callerType, std::uint32_t ownerType) {
    // Equality is tested first, so a type keeps access to its own nodes even when it is
    // unregistered or is the protected preferred type.
    if (callerType == ownerType || ownerType == k_ConfigTypeNoOwner || callerType == k_ConfigTypeEngine) {
        return true;
    }
    if (callerType == k_ConfigTypeNoOwner || ownerType == k_ConfigTypeEngine) {
        return false;
    }
    switch (configPreferenceMethod_) {
    case ConfigPreferenceMethod::Last:
        return true;
    case ConfigPreferenceMethod::SpecificThenDefault:
        // With 400 preferred, caller 300 is refused on a node of 400 and caller 400 is accepted on
        // one of 300; caller 300 on a node of 500 falls through to the priorities.
        if (ownerType == prefered_) {
            return false;
        }
        if (callerType == prefered_) {
            return true;
        }
        break;
    case ConfigPreferenceMethod::SpecificThenLast:
        // The preferred type itself is not locked out here, since equal types were accepted above.
        return ownerType != prefered_;
    case ConfigPreferenceMethod::Default:
        break;
    }
    // A tie favours the caller: two unregistered types compare 0 with 0 and the change is allowed.
    return getPriority(callerType) >= getPriority(ownerType);
}

void ConfigTypeInfoTestAccess::reset() {
    // Clearing the map also drops the updating and dirty flags, so types must be registered again.
    ConfigTypeInfo::map_.clear();
    ConfigTypeInfo::configPreferenceMethod_ = ReadPreferenceMethod();
    ConfigTypeInfo::prefered_ = ReadPreferredType();
}

std::uint32_t ConfigTypeInfoTestAccess::preferredType() {
    return ConfigTypeInfo::prefered_;
}

ConfigPreferenceMethod ConfigTypeInfoTestAccess::preferenceMethod() {
    return ConfigTypeInfo::configPreferenceMethod_;
}

bool ConfigTypeInfoTestAccess::updating(std::uint32_t typeId) {
    const auto found = ConfigTypeInfo::map_.find(typeId);
    return found != ConfigTypeInfo::map_.end() && found->second.updating;
}

} // namespace config
} // namespace kestro
} // namespace zu
