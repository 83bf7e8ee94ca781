// The attribute of a changed property, by kind: processes and monads fall back to the node
// properties, the other kinds never do, and kinds without a table give 0.
#include "zu/kestro/config/zel/Attribute.h"

#include <gtest/gtest.h>

namespace zel = zu::kestro::config::zel;
using Type = zel::Object::Type;

namespace {

TEST(Attribute, RulesAndEdgesOfTheSchema) {
    struct Case {
        std::uint32_t kind;
        std::uint32_t prop;
        zel::Attribute expected;
    } cases[] = {
        // The node table itself, for the plain kinds.
        {Type::k_Node, 0x20C00007u, 1},
        {Type::k_Node, 0xB8C00009u, 5},
        {Type::k_Folder, 0xE2C0000Au, 4},
        {Type::k_Folder, 0xB8C0000Bu, 0}, // folders have only the node properties
        // Process and Monad: their own table first, then the node table.
        {Type::k_Process, 0xB8C0000Bu, 6},
        {Type::k_Monad, 0xB8C0000Bu, 32},
        {Type::k_Monad, 0xB8C00009u, 5},
        {Type::k_Process, 0xEEC00008u, 2},
        {Type::k_Process, 0x5AC00016u, 19},
        {Type::k_Monad, 0xE2C0000Eu, 35},
        {Type::k_Monad, 0xB8C00012u, 0}, // a process property
        // No fall-back for the other kinds.
        {Type::k_Connection, 0xB8C00009u, 0},
        {Type::k_Connection, 0xB8C00006u, 20},
        {Type::k_Connection, 0x20C00008u, 22},
        {Type::k_Kestro, 0xEEC00008u, 25},
        {Type::k_Kestro, 0x20C00007u, 0},
        {Type::k_Class, 0xB8C00006u, 27},
        {Type::k_Class, 0xE2C08007u, 28},
        {Type::k_Class, 0xB8C0000Au, 31},
        {Type::k_ClassConfiguration, 0xE2C00007u, 58},
        {Type::k_ClassConfiguration, 0xB8C00009u, 0},
        {Type::k_Project, 0xEEC00006u, 59},
        {Type::k_Project, 0xE2C00012u, 71},
        {Type::k_Project, 0xB8C00006u, 0},
        // SerialPort: the settings 37 to 55, the number 56, the last text none.
        {Type::k_SerialPort, 0x58C00006u, 37},
        {Type::k_SerialPort, 0x5AC0000Eu, 45},
        {Type::k_SerialPort, 0x58C00018u, 55},
        {Type::k_SerialPort, 0x58C00019u, 56},
        {Type::k_SerialPort, 0xB8C0001Au, 0},
        {Type::k_SerialPort, 0xB8C00009u, 37 + 3},
        // Kinds without a table, and ones outside the codes.
        {Type::k_Error, 0xB8C00009u, 0},
        {3, 0xB8C00009u, 0},
        {9, 0x20C00007u, 0},
        {Type::k_StoreError, 0xB8C00009u, 0},
        {14, 0xB8C00009u, 0},
        {0xFFFFFFFFu, 0x20C00007u, 0},
        // An id found nowhere.
        {Type::k_Process, 0x12345678u, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.expected, zel::getAttribute(static_cast<Type>(k.kind), k.prop))
            << "kind " << k.kind << std::hex << " prop 0x" << k.prop;
}

// Every number from 1 to 71 but 36 belongs to exactly one pair.
TEST(Attribute, EachNumberOnce) {
    const std::uint32_t kinds[] = {1, 2, 4, 5, 6, 7, 8, 10, 11};
    int seen[72] = {};
    for (std::uint32_t kind : kinds)
        for (std::uint32_t top : {0x20u, 0xEEu, 0xB8u, 0x58u, 0x5Au, 0x68u, 0xE2u})
            for (std::uint32_t middle : {0xC000u, 0xC080u})
                for (std::uint32_t low = 0; low < 0x20; ++low) {
                    const std::uint32_t prop = (top << 24) | (middle << 8) | low;
                    const zel::Attribute a = zel::getAttribute(static_cast<Type>(kind), prop);
                    // The node table is reached from processes and monads too; count it once.
                    if (a != 0 && !(a <= 5 && kind != 1))
                        ++seen[a];
                }
    for (int a = 1; a <= 71; ++a)
        EXPECT_EQ(a == 36 ? 0 : 1, seen[a]) << "attribute " << a;
}

} // namespace
