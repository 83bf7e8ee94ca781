/*
 * Runs INIFileManager against real INI files and checks typed reads, section and key defaults,
 * reloading, and what happens when the file or memory is lacking. IniFile owns one file on disk
 * for the length of a test: it writes through the host path and hands the manager the controller
 * path. The manager parses in its constructor, so the fixture has to be written before the manager
 * is built. Reads are judged on two things, the returned flag and whether a failed read left the
 * caller's variable alone. Allocation failures are switched on and off through shared state that a
 * test has to set back to 0.
 */
#include "zu/vor/osdep/INIFileManager.h"

#include "zu/vor/osdep/IniMemoryTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using zu::vor::NarrowString;
using zu::vor::osdep::GetSystemIniPath;
using zu::vor::osdep::INIFileManager;

namespace {

std::string TestRoot() {
    // getenv gives null when the variable is unset, and the working directory then serves as root.
    // The controller root "/" has to map to this same folder, since "/typed.ini" and TestRoot() +
    // "/typed.ini" must name one file.
    const char* root = std::getenv("ZU_TEST_TMP");
    return root != nullptr ? root : ".";
}

// An INI file under the test's root, removed again at the end of the test.
class IniFile {
public:
    // Only remembers the name and creates nothing, which is how a test gets a path to a file that
    // is not there.
    explicit IniFile(const std::string& name) : m_name(name) {}
    IniFile(const std::string& name, const std::string& text) : m_name(name) { write(text); }
    // The file may never have been written or may be gone already through remove(). std::remove
    // then just fails, and its result is ignored.
    ~IniFile() { std::remove(hostPath().c_str()); }
    // A copy would delete the same file a second time, possibly while the first owner still needs
    // it.
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    void write(const std::string& text) const {
        // The unnamed stream closes at the end of the statement, so the bytes are on disk when
        // write() returns. Binary mode keeps line ends and byte order marks as given, and trunc
        // drops the earlier contents when a test rewrites its file.
        std::ofstream(hostPath(), std::ios::binary | std::ios::trunc) << text;
    }
    void remove() const { std::remove(hostPath().c_str()); }
    // The controller path.
    NarrowString path() const { return NarrowString(("/" + m_name).c_str()); }

private:
    std::string hostPath() const { return TestRoot() + "/" + m_name; }
    std::string m_name;
};

std::string Str(const NarrowString& s) {
    return std::string(s.c_str(), s.size());
}

// The numbers sit at the range edges: 2147483648 is one too many for a signed read but fine for an
// unsigned one, and 4294967295 is the largest unsigned value. IntNegative appears in both sections
// with different values, so a read from the wrong section shows. "line\\none" puts a backslash and
// an n into the file, which the string read turns into a line feed.
const char* const k_settings = "[ZFV]\n"
                               "BoolUpper=TRUE\n"
                               "BoolSpaced=  false  \n"
                               "BoolDigit=1\n"
                               "Blank=\n"
                               "IntNegative=  -5  \n"
                               "IntText=abc\n"
                               "IntTooBig=2147483648\n"
                               "IntMin=-2147483648\n"
                               "UnsignedMax=4294967295\n"
                               "UnsignedNegative=-1\n"
                               "UnsignedTooBig=4294967296\n"
                               "Text=line\\none\n"
                               "Quoted=\"a b\"\n"
                               "[Other]\n"
                               "IntNegative=99\n";

enum class Kind { Bool, Int, Unsigned, String };

// expected is null exactly in the cases where found is false, so found has to be looked at before
// expected is used.
struct ReadCase {
    Kind kind;
    const char* key;
    bool found;
    const char* expected; // the value as text when found
};

// Reads through the three-argument form with the given section, or through the default-section
// form when section is null; answers the value as text, or "unchanged" when the read gave false
// and left the sentinel alone.
std::string Read(INIFileManager& ini, const char* section, const ReadCase& c, bool& result) {
    const NarrowString key(c.key);
    switch (c.kind) {
    case Kind::Bool: {
        // A bool has no spare value to act as a sentinel, so a failing read is done twice. With
        // false alone, a read that failed but still wrote false would look unchanged. A successful
        // read returns in the first round.
        for (bool sentinel : {false, true}) {
            bool v = sentinel;
            result = section != nullptr ? ini.readBool(section, key, v) : ini.readBool(key, v);
            if (!result && v != sentinel) {
                return "changed";
            }
            if (result) {
                return v ? "true" : "false";
            }
        }
        return "unchanged";
    }
    case Kind::Int: {
        std::int32_t v = 123456;
        result = section != nullptr ? ini.readInt(section, key, v) : ini.readInt(key, v);
        // No fixture holds 123456, so finding it after a failed read means the variable was not
        // written.
        return result ? std::to_string(v) : v == 123456 ? "unchanged" : "changed";
    }
    case Kind::Unsigned: {
        std::uint32_t v = 123456;
        result = section != nullptr ? ini.readUnsigned(section, key, v) : ini.readUnsigned(key, v);
        return result ? std::to_string(v) : v == 123456 ? "unchanged" : "changed";
    }
    case Kind::String: {
        NarrowString v("sentinel");
        result = section != nullptr ? ini.readString(section, key, v) : ini.readString(key, v);
        return result ? Str(v) : Str(v) == "sentinel" ? "unchanged" : "changed";
    }
    }
    return "";
}

TEST(INIFileManager, TypedReadsInTheNamedAndTheDefaultSection) {
    IniFile file("typed.ini", k_settings);
    INIFileManager ini(file.path(), "ZFV");
    EXPECT_TRUE(ini.isLoaded());
    const ReadCase cases[] = {
        {Kind::Bool, "BoolUpper", true, "true"},
        {Kind::Bool, "BoolSpaced", true, "false"},
        {Kind::Bool, "BoolDigit", false, nullptr},
        {Kind::Bool, "Blank", false, nullptr},
        {Kind::Bool, "Missing", false, nullptr},
        {Kind::Int, "IntNegative", true, "-5"},
        {Kind::Int, "IntMin", true, "-2147483648"},
        {Kind::Int, "IntText", false, nullptr},
        {Kind::Int, "IntTooBig", false, nullptr},
        {Kind::Int, "Blank", false, nullptr},
        {Kind::Int, "Missing", false, nullptr},
        {Kind::Unsigned, "UnsignedMax", true, "4294967295"},
        {Kind::Unsigned, "IntTooBig", true, "2147483648"},
        {Kind::Unsigned, "UnsignedNegative", false, nullptr},
        {Kind::Unsigned, "UnsignedTooBig", false, nullptr},
        {Kind::Unsigned, "IntText", false, nullptr},
        {Kind::String, "Text", true, "line\none"},
        {Kind::String, "Quoted", true, "a b"},
        {Kind::String, "IntText", true, "abc"},
        {Kind::String, "Missing", false, nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.key);
        // A std::string must not be built from a null pointer, so found picks the text first.
        // BoolDigit, stored as 1, is not accepted as a bool and therefore expects "unchanged"
        // together with a false result.
        const std::string expected = c.found ? c.expected : "unchanged";
        bool result = false;
        EXPECT_EQ(expected, Read(ini, "ZFV", c, result));
        EXPECT_EQ(c.found, result);
        // Section names and keys are matched without regard to case.
        EXPECT_EQ(expected, Read(ini, "zfv", c, result));
        EXPECT_EQ(expected, Read(ini, nullptr, c, result));
        EXPECT_EQ(c.found, result);
    }
    // The three-argument reads take the section they are given, not the default one.
    std::int32_t v = 0;
    EXPECT_TRUE(ini.readInt("Other", "IntNegative", v));
    EXPECT_EQ(99, v);
    EXPECT_TRUE(ini.readInt("intnegative", v));
    EXPECT_EQ(-5, v);
    // The section does not exist, so v has to keep the -5 from the read before.
    EXPECT_FALSE(ini.readInt("Absent", "IntNegative", v));
    EXPECT_EQ(-5, v);
}

TEST(INIFileManager, EmptySectionReadsQuorvexAndEmptyKeyReadsDefault) {
    // Each section and key pair has its own number, so the value read tells which pair was used:
    // "" with "" gives 1, which is Default in Quorvex.
    IniFile file("defaults.ini", "[Quorvex]\nDefault=1\nOther=2\n[ZFV]\nDefault=3\nOther=4\n");
    INIFileManager ini(file.path(), "ZFV");
    struct Case {
        const char* section;
        const char* key;
        std::int32_t expected;
    } cases[] = {
        {"", "", 1},
        {"", "Other", 2},
        {"ZFV", "", 3},
        {"ZFV", "Other", 4},
    };
    for (const Case& c : cases) {
        std::int32_t v = -1;
        EXPECT_TRUE(ini.readInt(c.section, c.key, v)) << c.section << "/" << c.key;
        EXPECT_EQ(c.expected, v) << c.section << "/" << c.key;
    }
    std::int32_t v = -1;
    // Without a section argument the empty key is looked up in the manager's own section, giving 3
    // from ZFV. An explicit empty section, as in the table, means Quorvex instead.
    EXPECT_TRUE(ini.readInt("", v));
    EXPECT_EQ(3, v);

    // A manager with an empty default section reads the section "Quorvex" by default.
    INIFileManager unnamed(file.path(), "");
    EXPECT_TRUE(unnamed.readInt("Other", v));
    EXPECT_EQ(2, v);
    NarrowString text;
    EXPECT_TRUE(unnamed.readString("", text));
    EXPECT_EQ("1", Str(text));
}

TEST(INIFileManager, MissingFileAnswersEveryReadFalse) {
    IniFile file("absent.ini");
    INIFileManager ini(file.path(), "ZFV");
    EXPECT_FALSE(ini.isLoaded());
    EXPECT_FALSE(ini.reload());
    // None of these start at false, zero or empty, so a failed read that reset its output would be
    // noticed.
    bool b = true;
    std::int32_t i = 7;
    std::uint32_t u = 8;
    NarrowString s("kept");
    EXPECT_FALSE(ini.readBool("ShowReleaseAsserts", b));
    EXPECT_FALSE(ini.readInt("ShowEvents", i));
    EXPECT_FALSE(ini.readUnsigned("ZFV", "LocalAdapterCacheTimeoutSeconds", u));
    EXPECT_FALSE(ini.readString("ZFV", "ConfigPrefMeth", s));
    EXPECT_TRUE(b);
    EXPECT_EQ(7, i);
    EXPECT_EQ(8u, u);
    EXPECT_EQ("kept", Str(s));
    // reload() takes no arguments, so the manager has to keep the path and section it was given
    // even when the first parse failed.
    EXPECT_EQ("ZFV", Str(ini.defaultSection));
    EXPECT_EQ("/absent.ini", Str(ini.path));
}

TEST(INIFileManager, ParsesOnceUntilReloaded) {
    IniFile file("reload.ini", "[ZFV]\nShowEvents=2\n");
    INIFileManager ini(file.path(), "ZFV");
    // The file changes after the constructor has parsed it, so the 2 read next can only come from
    // the contents held in memory.
    file.write("[ZFV]\nShowEvents=0\n");
    std::int32_t v = -1;
    EXPECT_TRUE(ini.readInt("ShowEvents", v));
    EXPECT_EQ(2, v);

    EXPECT_TRUE(ini.reload());
    EXPECT_TRUE(ini.readInt("ShowEvents", v));
    EXPECT_EQ(0, v);

    // A file that is gone at the next parse leaves nothing of the old contents.
    file.remove();
    EXPECT_FALSE(ini.reload());
    EXPECT_FALSE(ini.isLoaded());
    // v still holds 0 from the successful read, so it gets a fresh sentinel.
    v = -1;
    EXPECT_FALSE(ini.readInt("ShowEvents", v));
    EXPECT_EQ(-1, v);
}

TEST(INIFileManager, FileWithAWideByteOrderMarkReadsAsEmpty) {
    // The length is given because the text holds zero bytes: two for the mark and two for each of
    // five characters make 12. Without it the string would end after three bytes.
    IniFile file("wide.ini", std::string("\xFF\xFE[\0Z\0F\0V\0]\0", 12));
    INIFileManager ini(file.path(), "ZFV");
    EXPECT_FALSE(ini.isLoaded());
    NarrowString v("kept");
    EXPECT_FALSE(ini.readString("", v));
    EXPECT_EQ("kept", Str(v));
}

TEST(INIFileManager, FailedAllocationsGiveFalseAndKeepTheValue) {
    // A value longer than the parser's first value buffer makes the string read allocate.
    const std::string longValue(600, 'v');
    IniFile file("memory.ini", "[ZFV]\nLong=" + longValue + "\nCount=5\n");
    {
        INIFileManager ini(file.path(), "ZFV");
        // Set after the constructor has parsed, so the first allocation to fail is the one the
        // long string read needs.
        zu::vor::osdep::IniMemFailAllocation(1);
        NarrowString v("kept");
        EXPECT_FALSE(ini.readString("Long", v));
        EXPECT_EQ("kept", Str(v));
        zu::vor::osdep::IniMemFailAllocation(0);
        // The same read succeeds once memory is back, so a failed buffer growth must leave the
        // manager usable.
        EXPECT_TRUE(ini.readString("Long", v));
        EXPECT_EQ(longValue, Str(v));
    }
    {
        // The parser handle itself cannot be made: every read is false.
        zu::vor::osdep::IniMemFailAllocation(1);
        INIFileManager ini(file.path(), "ZFV");
        // Switched off before the reads, so their false results come from the missing handle and
        // not from another failed allocation.
        zu::vor::osdep::IniMemFailAllocation(0);
        EXPECT_FALSE(ini.isLoaded());
        std::int32_t v = -1;
        EXPECT_FALSE(ini.readInt("Count", v));
        EXPECT_EQ(-1, v);
        // A failed constructor is not final: reload() makes the handle it lacks and parses the
        // file.
        EXPECT_TRUE(ini.reload());
        EXPECT_TRUE(ini.readInt("Count", v));
        EXPECT_EQ(5, v);
    }
}

TEST(INIFileManager, SystemIniPathIsTheControllerPath) {
    EXPECT_EQ("/zu-rt.ini", Str(GetSystemIniPath()));
}

} // namespace
