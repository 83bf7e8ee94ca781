/*
 * Moves a serial port's nineteen settings, its number and its text between plain values and the
 * store object behind the wrapper. One table pairs each settings property with a member of
 * Settings, and both the reader and the writer walk it, so the two directions agree on fields and
 * order. Copying a port is built from these same getters and setters.
 */
#include "zu/kestro/config/zel/SerialPort.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/WrapperCalls.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {

const char* const k_SourceFile = "zu/kestro/config/zel/SerialPort";

using Settings = SerialPort::Settings;

// One field of the record: its store property and its member of the record's kind.
struct Field {
    // Exactly one of the three member pointers below is set and the others are null. The loops
    // test number, then text, and take flag for whatever is left.
    std::uint32_t prop;
    std::uint32_t Settings::*number;
    vor::WideString Settings::*text;
    bool Settings::*flag;
};

Field NumberField(std::uint32_t index, std::uint32_t Settings::*member) {
    return {property::k_SerialPortSettings[index], member, nullptr, nullptr};
}
Field TextField(std::uint32_t index, vor::WideString Settings::*member) {
    return {property::k_SerialPortSettings[index], nullptr, member, nullptr};
}
Field FlagField(std::uint32_t index, bool Settings::*member) {
    return {property::k_SerialPortSettings[index], nullptr, nullptr, member};
}

// Row i pairs property index i with field i+1: index 8, for instance, goes with field9, a flag. A
// field without a row here would be neither read nor written.
const Field k_Fields[19] = {
    NumberField(0, &Settings::field1),   TextField(1, &Settings::field2),
    TextField(2, &Settings::field3),     TextField(3, &Settings::field4),
    NumberField(4, &Settings::field5),   NumberField(5, &Settings::field6),
    NumberField(6, &Settings::field7),   NumberField(7, &Settings::field8),
    FlagField(8, &Settings::field9),     NumberField(9, &Settings::field10),
    TextField(10, &Settings::field11),   TextField(11, &Settings::field12),
    NumberField(12, &Settings::field13), FlagField(13, &Settings::field14),
    NumberField(14, &Settings::field15), NumberField(15, &Settings::field16),
    TextField(16, &Settings::field17),   FlagField(17, &Settings::field18),
    NumberField(18, &Settings::field19),
};

} // namespace

SerialPort SerialPort::create(Configuration& configuration) {
    return SerialPort(Object::create(configuration, KstSerialPortID));
}

SerialPort::Settings SerialPort::readSettings() const {
    Settings settings;
    for (const Field& f : k_Fields) {
        // A failed number read reports the position of this one call whichever row it was for, so
        // the line does not tell which field failed.
        if (f.number != nullptr)
            settings.*f.number = GetNumber(getInterface(), f.prop, {k_SourceFile, __LINE__});
        else if (f.text != nullptr)
            settings.*f.text = GetString(getInterface(), f.prop);
        else
            settings.*f.flag = GetBoolean(getInterface(), f.prop);
    }
    return settings;
}

void SerialPort::writeSettings(const Settings& settings) {
    // Nothing is undone here: when a row fails, the rows before it have already been handed to the
    // store.
    for (const Field& f : k_Fields) {
        if (f.number != nullptr)
            SetNumber(getInterface(), f.prop, settings.*f.number, {k_SourceFile, __LINE__});
        else if (f.text != nullptr)
            SetText(getInterface(), f.prop, settings.*f.text, {k_SourceFile, __LINE__});
        else
            SetBoolean(getInterface(), f.prop, settings.*f.flag);
    }
}

SerialPort::Number SerialPort::getNumber() const {
    return Number{1, checked::GetU32(getInterface().get(), property::k_SerialPortNumber)};
}

void SerialPort::setNumber(const Number& number) {
    SetNumber(getInterface(), property::k_SerialPortNumber, number.second, {k_SourceFile, __LINE__});
}

vor::WideString SerialPort::getText() const {
    return GetString(getInterface(), property::k_SerialPortText);
}

void SerialPort::setText(const vor::WideString& text) {
    SetText(getInterface(), property::k_SerialPortText, text, {k_SourceFile, __LINE__});
}

void SerialPort::copy(const SerialPort& source, Configuration&, SerialPort& destination) {
    destination.refreshID();
    destination.setNumber(source.getNumber());
    // The source's settings are read in full before the first one is written, so a failed read
    // leaves the destination's settings as they were, though its number has already been replaced.
    destination.writeSettings(source.readSettings());
    destination.setText(source.getText());
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
