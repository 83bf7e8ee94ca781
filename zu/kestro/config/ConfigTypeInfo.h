// Configuration types: who owns a node of the configuration tree, what a type's configuration
// plug-in can do, and whether a caller of one type may change a node owned by another.
//
// Every source of configuration (the storage plug-in, further configuration plug-ins, the engine
// itself, items made on demand) has a 32-bit type id, and every node records the type that owns
// it. Before the tree is changed on behalf of a caller, canModify decides the conflict; a refusal
// becomes a ConfigTypeException in the caller.
//
// The registry is one per module. The preferred type and the preference method come from the
// system INI file, section "ZFV", and are read once, during this module's static
// initialisation; records are entered while the engine starts and plug-ins load, and never
// removed or replaced.
//
// Threads: the registry has no lock. It is filled at load and by the message thread, and read
// by the message thread only.
#pragma once

#include <cstdint>
#include <map>

namespace zu {
namespace kestro {
namespace config {

// The known type ids. Further configuration plug-ins may register others.
constexpr std::uint32_t k_ConfigTypeNoOwner = 0; // a node of this type may be changed by every type
constexpr std::uint32_t k_ConfigTypeUnknown = 100;
constexpr std::uint32_t k_ConfigTypeWendoDynamic = 200; // items made for on-demand connections
constexpr std::uint32_t k_ConfigTypeFile = 300;
constexpr std::uint32_t k_ConfigTypeZEL = 400; // the configuration storage plug-in
constexpr std::uint32_t k_ConfigTypeControllerEngine = 500;
constexpr std::uint32_t k_ConfigTypeEngine = 0xFFFFFFFFu; // the engine's own

// Capability bits of a type's plug-in.
constexpr std::uint32_t k_ConfigCapabilitySavesState = 1; // monads of the type save state through it
constexpr std::uint32_t k_ConfigCapabilityCommits = 2;    // it is told to commit after state was saved

// How conflicts between two types other than the engine's and "no owner" are decided.
enum class ConfigPreferenceMethod : std::uint32_t {
    Default = 0,             // the caller's priority must be at least the owner's
    Last = 1,                // the latest writer wins
    SpecificThenDefault = 2, // the preferred type's nodes are protected and it overrides others
    SpecificThenLast = 3,    // the preferred type's nodes are protected, otherwise the latest wins
};

// The settings in the system INI file. The texts are compared without regard to ASCII case.
constexpr char k_ConfigPrefMeth_INISection[] = "ZFV";

constexpr char k_ConfigType_Specific_KeyName[] = "SpecificConfigType";
constexpr char k_ConfigType_Unknown_Name[] = "Unknown";
constexpr char k_ConfigType_WendoDynamic_Name[] = "WendoDynamic";
constexpr char k_ConfigType_File_Name[] = "File";
constexpr char k_ConfigType_ZEL_Name[] = "ZEL";
constexpr char k_ConfigType_ControllerEngine_Name[] = "ControllerEngine";

constexpr char k_configPrefMeth_KeyName[] = "ConfigPrefMeth";
// The accepted word, spelled so: the correctly spelled "Default" is an invalid value.
constexpr char k_ConfigPrefMeth_Default_Name[] = "Deafult";
constexpr char k_ConfigPrefMeth_Last_Name[] = "Last";
constexpr char k_ConfigPrefMeth_SpecificThenDefault_Name[] = "Specific";
constexpr char k_ConfigPrefMeth_SpecificThenLast_Name[] = "SpecificThenLast";

struct ConfigTypeInfoTestAccess;

// The record of one type, as a configuration plug-in reports it; the static members are the
// registry.
struct ConfigTypeInfo {
    std::uint32_t typeId;
    std::uint32_t capabilities; // k_ConfigCapability... bits
    std::uint32_t priority;     // larger is stronger, compared as an unsigned number

    // Enters the record with both flags clear; an id already registered keeps its first record.
    static void registerType(const ConfigTypeInfo& info);
    // True when the type's capabilities share a bit with mask; false for an unregistered id.
    static bool hasCapability(std::uint32_t mask, std::uint32_t typeId);
    // 0 for an unregistered id.
    static std::uint32_t getPriority(std::uint32_t typeId);
    // True between beginUpdates and endUpdates of the type. No effect for an unregistered id.
    static void setUpdating(std::uint32_t typeId, bool updating);
    // Saved state of the type awaits a commit. No effect for an unregistered id.
    static void setDirty(std::uint32_t typeId);
    // The dirty flag, which is cleared; false for an unregistered id.
    static bool testAndClearDirty(std::uint32_t typeId);
    // Whether a caller of type callerType may change a node owned by ownerType. The engine's own
    // type changes everything; nothing else changes its nodes; type 0 changes only nodes of
    // type 0, which every type may change; the rest is decided by the preference method.
    static bool canModify(std::uint32_t callerType, std::uint32_t ownerType);

private:
    friend struct ConfigTypeInfoTestAccess;
    struct Entry;

    // Defined in this order, so that the method is read before the preferred type.
    static ConfigPreferenceMethod configPreferenceMethod_;
    static std::uint32_t prefered_;
    static std::map<std::uint32_t, Entry> map_;
};

} // namespace config
} // namespace kestro
} // namespace zu
