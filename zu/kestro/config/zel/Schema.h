// The storage schema shared with every other client of the store: the class GUIDs of the object
// kinds and the property ids. A property id means something only together with the object's
// kind (0xB8C00006 is a node's further text, a connection's first path, a class name).
#pragma once

#include "zu/vor/Guid.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

constexpr vor::Guid KstNodeID(0xF9415CC0u, 0x196C, 0x11DA, 0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8, 0xE7);
constexpr vor::Guid KstProcessID(0x948640E0u, 0x196D, 0x11DA, 0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8, 0xE7);
constexpr vor::Guid KstConnectionID(0xF7A523BBu, 0x196F, 0x11DA, 0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8,
                                    0xE7);
constexpr vor::Guid KstKestroID(0x619299C0u, 0x1973, 0x11DA, 0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8, 0xE7);
constexpr vor::Guid KstClassID(0x6FAC02D3u, 0x196C, 0x11DA, 0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8, 0xE7);
constexpr vor::Guid KstMonadID(0xD2E05ACFu, 0x196E, 0x11DA, 0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8, 0xE7);
constexpr vor::Guid KstSerialPortID(0xCE5509E7u, 0x1970, 0x11DA, 0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8,
                                    0xE7);
constexpr vor::Guid KstClassConfigurationID(0x33E1A2DFu, 0x196C, 0x11DA, 0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1,
                                            0xC8, 0xE7);
constexpr vor::Guid KstProjectID(0x8D1327E0u, 0x1970, 0x11DA, 0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8, 0xE7);
constexpr vor::Guid KstFolderID(0xB8EBABE4u, 0x196E, 0x11DA, 0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8, 0xE7);
// The class GUID the observer registers with; no object kind has it.
constexpr vor::Guid KstKestroBaseID(0x284BBA63u, 0x196C, 0x11DA, 0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8,
                                    0xE7);

namespace property {

// Every object: its class GUID.
constexpr std::uint32_t k_ClassId = 0xE0C10003u;

// The node kinds: Node, Process, Monad, Folder.
constexpr std::uint32_t k_NodeParent = 0x20C00007u;
constexpr std::uint32_t k_NodeChildren = 0xEEC00008u;
constexpr std::uint32_t k_NodeText = 0xB8C00006u;
constexpr std::uint32_t k_NodeACL = 0xE2C0000Au;
constexpr std::uint32_t k_NodeName = 0xB8C00009u;

// Process, beyond the node properties.
constexpr std::uint32_t k_ProcessLoggingDatabase1 = 0xB8C0000Bu;
constexpr std::uint32_t k_ProcessLoggingDatabase2 = 0xB8C00012u;
constexpr std::uint32_t k_ProcessLoggingDatabase3 = 0xB8C0000Cu;
constexpr std::uint32_t k_ProcessPeriod = 0x68C00017u;
constexpr std::uint32_t k_ProcessEventDatabase1 = 0xB8C00013u;
constexpr std::uint32_t k_ProcessEventDatabase2 = 0xB8C00014u;
constexpr std::uint32_t k_ProcessEventDatabase3 = 0xB8C00015u;
constexpr std::uint32_t k_ProcessSettings = 0xE2C00018u;
constexpr std::uint32_t k_ProcessPlugIn = 0xB8C00011u;
constexpr std::uint32_t k_ProcessSaveMinutes = 0x58C0000Du;
constexpr std::uint32_t k_ProcessText = 0xB8C0000Eu;
constexpr std::uint32_t k_ProcessDeployed = 0x5AC0000Fu;
constexpr std::uint32_t k_ProcessLogging = 0x5AC00010u;
constexpr std::uint32_t k_ProcessEventLogging = 0x5AC00016u;

// Monad, beyond the node properties.
constexpr std::uint32_t k_MonadClassName = 0xB8C0000Bu;
constexpr std::uint32_t k_MonadConnections = 0xEEC0000Cu;
constexpr std::uint32_t k_MonadAttributes = 0xE2C0000Du;
constexpr std::uint32_t k_MonadState = 0xE2C0000Eu;

// Connection.
constexpr std::uint32_t k_ConnectionFirstPath = 0xB8C00006u;
constexpr std::uint32_t k_ConnectionSecondPath = 0xB8C00007u;
constexpr std::uint32_t k_ConnectionMonad = 0x20C00008u;

// The engine object.
constexpr std::uint32_t k_KestroClasses = 0xEEC00006u;
constexpr std::uint32_t k_KestroProjects = 0xEEC00007u;
constexpr std::uint32_t k_KestroProcesses = 0xEEC00008u;
constexpr std::uint32_t k_KestroACL = 0xE2C00009u;

// Class.
constexpr std::uint32_t k_ClassName = 0xB8C00006u;
constexpr std::uint32_t k_ClassTexts = 0xE2C08007u;
constexpr std::uint32_t k_ClassInfoName = 0xB8C00008u;
constexpr std::uint32_t k_ClassNumber = 0x58C00009u;
constexpr std::uint32_t k_ClassLibrary = 0xB8C0000Au;

// ClassConfiguration.
constexpr std::uint32_t k_ClassConfigurationName = 0xB8C00006u;
constexpr std::uint32_t k_ClassConfigurationValue = 0xE2C00007u;

// Project.
constexpr std::uint32_t k_ProjectClassConfigurations = 0xEEC00006u;
constexpr std::uint32_t k_ProjectDatabase1 = 0xB8C00007u;
constexpr std::uint32_t k_ProjectDatabase2 = 0xB8C00011u;
constexpr std::uint32_t k_ProjectDatabase3 = 0xB8C00008u;
constexpr std::uint32_t k_ProjectText = 0xB8C00010u;
constexpr std::uint32_t k_ProjectSerialPorts = 0xEEC00009u;
constexpr std::uint32_t k_ProjectFlag = 0x5AC0000Au;
constexpr std::uint32_t k_ProjectList = 0xEEC0000Bu;
constexpr std::uint32_t k_ProjectActive = 0x5AC0000Cu;
constexpr std::uint32_t k_ProjectName = 0xB8C0000Du;
constexpr std::uint32_t k_ProjectACL = 0xE2C0000Eu;
constexpr std::uint32_t k_ProjectBytes1 = 0xE2C0000Fu;
constexpr std::uint32_t k_ProjectBytes2 = 0xE2C00012u;

// SerialPort: the settings record's nineteen fields in record order, then two more.
constexpr std::uint32_t k_SerialPortSettings[19] = {
    0x58C00006u, 0xB8C00007u, 0xB8C00008u, 0xB8C00009u, 0x58C0000Au, 0x58C0000Bu, 0x58C0000Cu,
    0x58C0000Du, 0x5AC0000Eu, 0x58C0000Fu, 0xB8C00010u, 0xB8C00011u, 0x58C00012u, 0x5AC00013u,
    0x58C00014u, 0x58C00015u, 0xB8C00016u, 0x5AC00017u, 0x58C00018u};
constexpr std::uint32_t k_SerialPortNumber = 0x58C00019u;
constexpr std::uint32_t k_SerialPortText = 0xB8C0001Au;

} // namespace property

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
