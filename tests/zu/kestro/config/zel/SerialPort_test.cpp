// A serial port's settings record read field by field over its defaults, and its number as the
// pair {1, n}.
#include "zu/kestro/config/zel/SerialPort.h"

#include "ConfigurationFixture.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/ZELException.h"

namespace zel = zu::kestro::config::zel;
using Settings = zel::SerialPort::Settings;

namespace {

const std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);

// Every field, in record order, as text: numbers in decimal, flags as 0 and 1.
std::vector<std::u16string> Fields(const Settings& s) {
    // to_string gives narrow digits; copying them one by one into 16-bit units is enough, because
    // decimal digits have the same codes in both.
    auto n = [](std::uint32_t v) {
        const std::string t = std::to_string(v);
        return std::u16string(t.begin(), t.end());
    };
    auto f = [](bool v) { return std::u16string(v ? u"1" : u"0"); };
    using zelstore::U;
    // The position in this list is the link to the tables below: entry i must be the field stored
    // under k_SerialPortSettings[i], or the comparisons would mix up fields.
    return {n(s.field1),  U(s.field2),  U(s.field3),  U(s.field4),  n(s.field5),  n(s.field6),  n(s.field7),
            n(s.field8),  f(s.field9),  n(s.field10), U(s.field11), U(s.field12), n(s.field13), f(s.field14),
            n(s.field15), n(s.field16), U(s.field17), f(s.field18), n(s.field19)};
}

class StoredSerialPort : public zelstore::ConfigurationFixture {};

// Settings start with defaults, but reading replaces them all. A property never written comes back
// as 0 or an empty text and does not fall back to the default.
TEST_F(StoredSerialPort, ReadsAllNineteenFieldsAndShowsTheDefaultsOnlyWhenUnread) {
    const std::vector<std::u16string> defaults = {
        u"0",   u"ATES0=0\r", u"ATES0=1\r", u"ATX4MVEDT", u"3", u"1000", u"60",          u"2", u"0", u"1000",
        u"+++", u"ATH\r",     u"100",       u"0",         u"0", u"1",    u"SerialPorts", u"1", u"1"};
    EXPECT_EQ(defaults, Fields(Settings()));

    zel::SerialPort port = zel::SerialPort::create(config());
    // Every property written directly, each with a value of its own that is no default.
    std::vector<std::u16string> stored;
    // The index makes the values distinct: numbers run from 500 to 518 and texts from "text a"
    // onwards, so two swapped fields of one kind are noticed. None of these equals a default.
    for (std::uint32_t i = 0; i < 19; ++i) {
        const std::uint32_t prop = zel::property::k_SerialPortSettings[i];
        // The top byte of the id selects the setter: 0x58 is written as an unsigned number, 0xB8
        // as a text and the rest as flags. For example, 0x5AC00017 >> 24 is 0x5A, which takes the
        // flag branch.
        const std::uint32_t top = prop >> 24;
        IzelObject* o = port.getInterface().get();
        if (top == 0x58) {
            ASSERT_EQ(0, o->SetU32(prop, 500 + i));
            const std::string t = std::to_string(500 + i);
            stored.push_back(std::u16string(t.begin(), t.end()));
        } else if (top == 0xB8) {
            const std::u16string text = u"text " + std::u16string(1, static_cast<char16_t>(u'a' + i));
            ASSERT_EQ(0, o->SetString(prop, text.c_str()));
            stored.push_back(text);
        } else {
            // The default flags are false, false, true: store the other value.
            const bool value = prop != 0x5AC00017u;
            ASSERT_EQ(0, o->SetI32(prop, value ? 1 : 0));
            stored.push_back(value ? u"1" : u"0");
        }
    }
    EXPECT_EQ(stored, Fields(port.readSettings()));

    zel::SerialPort empty = zel::SerialPort::create(config());
    const std::vector<std::u16string> unwritten = {u"0", u"", u"",  u"",  u"0", u"0", u"0", u"0", u"0", u"0",
                                                   u"",  u"", u"0", u"0", u"0", u"0", u"",  u"0", u"0"};
    EXPECT_EQ(unwritten, Fields(empty.readSettings())) << "a read field kept its default";

    // Writing the record to a port with no stored values and reading it back tests writeSettings
    // against the raw values above, so a field it skipped would still be 0 or empty.
    empty.writeSettings(port.readSettings());
    EXPECT_EQ(stored, Fields(empty.readSettings()));
}

TEST_F(StoredSerialPort, TheNumberIsAPairAndItsStoreFailureIsTheCheckedCallsOwn) {
    zel::SerialPort port = zel::SerialPort::create(config());
    // The 7 is there to be dropped: only the second number is stored, and getNumber supplies 1 as
    // the first, so {7, 42} reads back as {1, 42}.
    port.setNumber({7, 42});
    const zel::SerialPort::Number n = port.getNumber();
    EXPECT_EQ(1u, n.first);
    EXPECT_EQ(42u, n.second);
    std::uint32_t raw = 0;
    ASSERT_EQ(0, port.getInterface()->GetU32(zel::property::k_SerialPortNumber, &raw));
    EXPECT_EQ(42u, raw);

    // getNumber lets the checked call's CzelException through with the method name as its text.
    // The ZELException handler stands first to report a conversion as a failure.
    c.failCall("IzelObject::GetU32", 1, kFail, 0);
    try {
        port.getNumber();
        ADD_FAILURE() << "the failure was not passed on";
    } catch (const zel::ZELException&) {
        ADD_FAILURE() << "the failure was converted";
    } catch (const CzelException& e) {
        EXPECT_STREQ("IzelObject::GetU32", e.what());
        EXPECT_EQ(kFail, e.status);
    }

    // Unlike getNumber, readSettings converts a failed store call into a ZELException that carries
    // the location of SerialPort, so callers of the two have to catch different types.
    c.failCall("IzelObject::GetU32", 1, kFail, 3);
    try {
        port.readSettings();
        ADD_FAILURE() << "a failed field read was not reported";
    } catch (const zel::ZELException& e) {
        EXPECT_STREQ("zu/kestro/config/zel/SerialPort", e.file);
    }
}

} // namespace
