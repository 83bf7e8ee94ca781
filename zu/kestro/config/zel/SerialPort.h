// The stored settings of one serial port of a project. The engine only copies them: the fields
// keep their store ids, kinds, order and defaults, and their meaning is the other clients'.
// Engine thread.
#pragma once

#include "zu/kestro/config/zel/Object.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class SerialPort : public Object {
public:
    // Nineteen fields in store order, holding their defaults until read.
    struct Settings {
        std::uint32_t field1 = 0;
        vor::WideString field2 = u"ATES0=0\r";
        vor::WideString field3 = u"ATES0=1\r";
        vor::WideString field4 = u"ATX4MVEDT";
        std::uint32_t field5 = 3;
        std::uint32_t field6 = 1000;
        std::uint32_t field7 = 60;
        std::uint32_t field8 = 2;
        bool field9 = false;
        std::uint32_t field10 = 1000;
        vor::WideString field11 = u"+++";
        vor::WideString field12 = u"ATH\r";
        std::uint32_t field13 = 100;
        bool field14 = false;
        std::uint32_t field15 = 0;
        std::uint32_t field16 = 1;
        vor::WideString field17 = u"SerialPorts";
        bool field18 = true;
        std::uint32_t field19 = 1;
    };

    // The stored number as its reader gives it: first is always 1.
    struct Number {
        std::uint32_t first;
        std::uint32_t second;
    };

    explicit SerialPort(IzelObject* object) : Object(object) {}
    explicit SerialPort(const Object& object) : Object(object) {}

    static SerialPort create(Configuration& configuration);

    // The defaults, each replaced by its stored field in order; a failed read ends it.
    Settings readSettings() const;
    void writeSettings(const Settings& settings);
    // A store failure passes as the CzelException itself.
    Number getNumber() const;
    // Stores the second word.
    void setNumber(const Number& number);
    vor::WideString getText() const;
    void setText(const vor::WideString& text);

    // The number, the settings and the text.
    static void copy(const SerialPort& source, Configuration& target, SerialPort& destination);
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
