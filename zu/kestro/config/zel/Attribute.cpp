/*
 * Maps a property id, read in the context of an object kind, to the number reported for it.
 * getAttribute picks the table of the kind and Find scans it; serial ports are computed from a
 * settings array instead. Everything here is constant data and lookups without side effects. The
 * result 0 stands for no match throughout, so a table entry must not use 0 as its number.
 */
#include "zu/kestro/config/zel/Attribute.h"

#include "zu/kestro/config/zel/Schema.h"

#include <cstddef>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {

using namespace property;

// One row of a lookup table. Rows are matched by prop alone, so their order matters only if a
// property appears twice, when the first row wins.
struct Entry {
    std::uint32_t prop;
    Attribute attribute;
};

// Used for plain nodes and folders directly, and for processes and monads once their own table has
// no match.
const Entry k_Node[] = {
    {k_NodeParent, 1}, {k_NodeChildren, 2}, {k_NodeText, 3}, {k_NodeACL, 4}, {k_NodeName, 5}};

const Entry k_Process[] = {{k_ProcessLoggingDatabase1, 6},
                           {k_ProcessLoggingDatabase2, 7},
                           {k_ProcessLoggingDatabase3, 8},
                           {k_ProcessPeriod, 9},
                           {k_ProcessEventDatabase1, 10},
                           {k_ProcessEventDatabase2, 11},
                           {k_ProcessEventDatabase3, 12},
                           {k_ProcessSettings, 13},
                           {k_ProcessPlugIn, 14},
                           {k_ProcessSaveMinutes, 15},
                           {k_ProcessText, 16},
                           {k_ProcessDeployed, 17},
                           {k_ProcessLogging, 18},
                           {k_ProcessEventLogging, 19}};

const Entry k_Connection[] = {
    {k_ConnectionFirstPath, 20}, {k_ConnectionSecondPath, 21}, {k_ConnectionMonad, 22}};

const Entry k_Kestro[] = {
    {k_KestroClasses, 23}, {k_KestroProjects, 24}, {k_KestroProcesses, 25}, {k_KestroACL, 26}};

const Entry k_Class[] = {
    {k_ClassName, 27}, {k_ClassTexts, 28}, {k_ClassInfoName, 29}, {k_ClassNumber, 30}, {k_ClassLibrary, 31}};

const Entry k_Monad[] = {
    {k_MonadClassName, 32}, {k_MonadConnections, 33}, {k_MonadAttributes, 34}, {k_MonadState, 35}};

const Entry k_ClassConfiguration[] = {{k_ClassConfigurationName, 57}, {k_ClassConfigurationValue, 58}};

const Entry k_Project[] = {{k_ProjectClassConfigurations, 59},
                           {k_ProjectDatabase1, 60},
                           {k_ProjectDatabase2, 61},
                           {k_ProjectDatabase3, 62},
                           {k_ProjectText, 63},
                           {k_ProjectSerialPorts, 64},
                           {k_ProjectFlag, 65},
                           {k_ProjectList, 66},
                           {k_ProjectActive, 67},
                           {k_ProjectName, 68},
                           {k_ProjectACL, 69},
                           {k_ProjectBytes1, 70},
                           {k_ProjectBytes2, 71}};

// N is deduced from the array, so a table can grow without a count to keep in step.
template <std::size_t N>
Attribute Find(const Entry (&table)[N], std::uint32_t prop) noexcept {
    for (const Entry& e : table)
        if (e.prop == prop)
            return e.attribute;
    return 0;
}

// The nineteen settings are attributes 37 to 55, the number after them 56; the last text has none.
Attribute FindSerialPort(std::uint32_t prop) noexcept {
    // The position in k_SerialPortSettings decides the number: index 0 gives 37 and index 18 gives
    // 55. Reordering that array would therefore change the reported numbers.
    for (std::uint32_t i = 0; i < 19; ++i)
        if (k_SerialPortSettings[i] == prop)
            return 37 + i;
    return prop == k_SerialPortNumber ? 56 : 0;
}

} // namespace

Attribute getAttribute(Object::Type kind, std::uint32_t prop) noexcept {
    switch (kind) {
    case Object::k_Node:
    case Object::k_Folder:
        return Find(k_Node, prop);
    case Object::k_Process:
        // The process's own table goes first; a result of 0 is false here and leads on to the node
        // table. So k_ProcessText gives 16, while k_NodeText finds no row in k_Process and gives
        // 3.
        if (const Attribute a = Find(k_Process, prop))
            return a;
        return Find(k_Node, prop);
    case Object::k_Monad:
        if (const Attribute a = Find(k_Monad, prop))
            return a;
        return Find(k_Node, prop);
    case Object::k_Connection:
        return Find(k_Connection, prop);
    case Object::k_Kestro:
        return Find(k_Kestro, prop);
    case Object::k_Class:
        return Find(k_Class, prop);
    case Object::k_SerialPort:
        return FindSerialPort(prop);
    case Object::k_ClassConfiguration:
        return Find(k_ClassConfiguration, prop);
    case Object::k_Project:
        return Find(k_Project, prop);
    // A kind without a table has no attributes, whatever the property.
    default:
        return 0;
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
