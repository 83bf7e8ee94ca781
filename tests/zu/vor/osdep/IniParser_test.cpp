/*
 * Tests the INI parser through its handle functions, from raw bytes to typed values. Parsing tests
 * write a fixture, read it into a fresh handle and compare a text dump of the section and entry
 * lists, so order, merging and spelling all count. Lookup and value tests fill one handle and
 * query it many times, which also exercises the cached section and the shared value buffer. A
 * parse answers 0 on success; a read answers 1 when it has a value, 0 when there is none, and
 * another status when the text does not fit the type. Failing allocations are shared state and
 * have to be switched off again with 0.
 */
#include "zu/vor/osdep/IniParser.h"

#include "zu/vor/osdep/IniMemoryTest.h"
#include "zu/vor/osdep/LineFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zu::vor::osdep;

namespace {

std::string TestRoot() {
    const char* root = std::getenv("ZU_TEST_TMP");
    return root != nullptr ? root : ".";
}

// Writes a fixture under the test's root and answers its controller path.
std::string Fixture(const std::string& name, const std::string& bytes) {
    // The unnamed stream is closed at the end of this statement, so the parser can open a complete
    // file as soon as the path is returned. trunc lets a test reuse one file name for many
    // contents.
    std::ofstream(TestRoot() + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    return "/" + name;
}

// The handle's contents, one "[section]" or "key=value" per line.
std::string Dump(const IniHandle* handle) {
    std::string s;
    // The lists count from 1, so the loop includes the count itself. ListMemAt answers the address
    // of the stored element, and the element is itself a pointer, hence the double pointer in the
    // cast.
    for (std::int32_t i = 1; i <= ListMemCount(handle->sections); ++i) {
        IniSection* section = *static_cast<IniSection**>(ListMemAt(handle->sections, i));
        s += "[" + std::string(section->name) + "]\n";
        for (std::int32_t j = 1; j <= ListMemCount(section->entries); ++j) {
            IniEntry* entry = *static_cast<IniEntry**>(ListMemAt(section->entries, j));
            s += std::string(entry->key) + "=" + entry->value + "\n";
        }
    }
    return s;
}

// Frees the handle at the end of the scope, also when a failed ASSERT returns from the test early.
struct Handle {
    IniHandle* h = IniNew();
    ~Handle() { IniFree(h); }
};

struct Parsed {
    std::int32_t status;
    std::string dump;
};

Parsed ParseFile(const std::string& name, const std::string& bytes) {
    Handle handle;
    std::int32_t status = IniReadFile(handle.h, Fixture(name, bytes).c_str());
    // The dump is made before the handle is destroyed on return, so Parsed holds plain text and no
    // pointers into freed lists.
    return {status, Dump(handle.h)};
}

struct FixtureCase {
    const char* what;
    std::string bytes;
    std::int32_t status;
    std::string dump;
};

void ExpectParses(const std::vector<FixtureCase>& cases) {
    int n = 0;
    for (const FixtureCase& c : cases) {
        // Cases are numbered anew in each call, so a later call overwrites the earlier files.
        // Every case gets a new handle, and nothing carries over from the one before.
        Parsed p = ParseFile("case" + std::to_string(n++) + ".ini", c.bytes);
        EXPECT_EQ(c.status, p.status) << c.what;
        EXPECT_EQ(c.dump, p.dump) << c.what;
    }
}

TEST(IniParser, ByteOrderMarks) {
    const std::string body = "[Main]\nk=v\n";
    // The wide cases carry a readable body, so text parsed in spite of the mark would appear in
    // the dump. Marks with zero bytes need an explicit length of 4. Half a UTF-8 mark is only a
    // bad first line and is dropped, and the section after it is still read.
    ExpectParses({
        {"UTF-8 mark", "\xEF\xBB\xBF" + body, 0, "[Main]\nk=v\n"},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", 0, ""},
        {"UTF-16 LE", "\xFF\xFE" + body, kIniWideText, ""},
        {"UTF-16 BE", "\xFE\xFF" + body, kIniWideText, ""},
        {"UTF-16 LE, two bytes only", "\xFF\xFE", kIniWideText, ""},
        {"UTF-32 LE", std::string("\xFF\xFE\0\0", 4) + body, kIniWideText, ""},
        {"UTF-32 BE", std::string("\0\0\xFE\xFF", 4) + body, kIniWideText, ""},
        {"half a UTF-8 mark is text", "\xEF\xBB\n" + body, 0, "[Main]\nk=v\n"},
        {"a mark later in the file is text", body + "\xEF\xBB\xBFx=1\n", 0, "[Main]\nk=v\n\xEF\xBB\xBFx=1\n"},
        {"empty file", "", 0, ""},
    });
}

TEST(IniParser, SectionsMergeAndKeysReplaceInPlace) {
    // In the first case [main] reopens [Main], c=3 is added to it, and A=4 replaces the value of
    // a. The first spelling and the first position stay in both lists, which gives a=4 and then
    // c=3.
    ExpectParses({
        {"merged sections", "[ Main ]\na=1\n[Other]\nb=2\n[main]\nc=3\nA=4\n", 0,
         "[Main]\na=4\nc=3\n[Other]\nb=2\n"},
        {"names keep inner blanks", "[A B]\nx=1\n[A  B]\ny=2\n", 0, "[A B]\nx=1\n[A  B]\ny=2\n"},
        {"text after the bracket is ignored", "[ s t ] tail=1\nk=v\n", 0, "[s t]\nk=v\n"},
        {"entries before the first header are dropped", "k=v\n;c\n[S]\nx=y\n", 0, "[S]\nx=y\n"},
        {"an empty section stays", "[E]\n[F]\nk=v\n", 0, "[E]\n[F]\nk=v\n"},
    });
}

TEST(IniParser, BadLinesAreSkipped) {
    // Each line between the header and the last one is dropped without ending the section:
    // good=yes still lands in S, even after the broken headers. "key=" makes no entry, unlike a
    // quoted empty value, which does. "[noclose=1" is no entry either, although it has an equals
    // sign.
    ExpectParses({
        {"bad lines",
         "[S]\n"
         "key=\n"
         "=value\n"
         "  =  value\n"
         "key: value\n"
         "\n"
         "   \t\n"
         "[\n"
         "[]\n"
         "[ \t]\n"
         "[noclose\n"
         "[noclose=1\n"
         "; k=comment\n"
         "  ;k=comment\n"
         "good = yes\n",
         0, "[S]\ngood=yes\n"},
    });
}

TEST(IniParser, BlanksAreTheControlAndSpaceBytesOnly) {
    // 0xA0 and other bytes above 0x7F are text whatever the locale or the sign of char.
    ExpectParses({
        {"blanks trimmed", "[\x01S\x7F]\n\t\x1Fk \x7F=\x02 v w\x20\x7F\r\n", 0, "[S]\nk=v w\n"},
        {"high bytes kept", "[\xA0S\xA0]\n\xC3\xA9=\xA0v\xFF\n", 0, "[\xA0S\xA0]\n\xC3\xA9=\xA0v\xFF\n"},
    });
}

TEST(IniParser, OnePairOfEnclosingQuotesIsRemoved) {
    // Blanks around the value are trimmed before the quotes are looked at, and what was inside the
    // quotes is not trimmed again: case i ends as two blanks. A pair needs two characters, so b
    // keeps its single quote while c becomes empty. Only the outer pair goes, so the four quotes
    // of h leave two.
    ExpectParses({
        {"quotes",
         "[Q]\n"
         "a=\"a b\"\n"
         "b=\"\n"
         "c=\"\"\n"
         "d=\"x\"y\"\n"
         "e=\" x \"\n"
         "f=\"open\n"
         "g=close\"\n"
         "h=\"\"\"\"\n"
         "i=  \"  \"  \n",
         0, "[Q]\na=a b\nb=\"\nc=\nd=x\"y\ne= x \nf=\"open\ng=close\"\nh=\"\"\ni=  \n"},
    });
}

// A key ending in a blank, "Line" and the number 1 opens a run. The piece-like entries right after
// it are appended, and the joined entry takes the key without its ending, so pieces ab, cd and ef
// under A give A=abcdef.
TEST(IniParser, ContinuationRunsAreJoined) {
    // Joining works on the finished lists, not on lines as they arrive: a replaced first piece c
    // still comes before b, and a piece from a reopened section joins its run. The number has to
    // fit a signed 32-bit integer, so 2147483648 makes no piece while 2147483647 does. "Line01"
    // counts as 1 and opens a run, which is how the last two entries of that case become A=67.
    ExpectParses({
        {"one run", "[S]\nA Line1=ab\nA Line2=cd\nA Line3=ef\n", 0, "[S]\nA=abcdef\n"},
        {"a run of one piece is renamed", "[S]\nA Line1=ab\n", 0, "[S]\nA=ab\n"},
        {"no first piece", "[S]\nA Line2=cd\nA Line3=ef\n", 0, "[S]\nA Line2=cd\nA Line3=ef\n"},
        {"ended by another entry", "[S]\nA Line1=a\nA Line2=b\nX=1\nA Line3=c\n", 0,
         "[S]\nA=ab\nX=1\nA Line3=c\n"},
        {"ended by a new first piece", "[S]\nA Line1=a\nA Line2=b\nB Line1=c\nB Line7=d\nC=e\n", 0,
         "[S]\nA=ab\nB=cd\nC=e\n"},
        {"later numbers and names are not checked", "[S]\nA Line1=a\nZ Line9=b\nQ Line0=c\n", 0,
         "[S]\nA=abc\n"},
        {"quotes keep blanks at the joins", "[S]\nA Line1=\"a \"\nA Line2=\" b\"\n", 0, "[S]\nA=a  b\n"},
        {"what is no piece",
         "[S]\nA Line=1\nA Line1x=2\nA Line 1=3\nA Line2147483648=4\nLine1=5\nA Line01=6\nA "
         "Line2147483647=7\n",
         0, "[S]\nA Line=1\nA Line1x=2\nA Line 1=3\nA Line2147483648=4\nLine1=5\nA=67\n"},
        {"the first marker counts", "[S]\nA Line1 Line2=x\nB Line1=y\n", 0, "[S]\nA Line1 Line2=x\nB=y\n"},
        {"a replaced piece keeps its place", "[S]\nA Line1=a\nA Line2=b\na line1=c\n", 0, "[S]\nA=cb\n"},
        {"runs in every section, merged ones too", "[S]\nA Line1=a\n[T]\nB Line1=x\n[s]\nA Line2=b\n", 0,
         "[S]\nA=ab\n[T]\nB=x\n"},
    });
}

// The same lines with each kind of line end give the same result.
TEST(IniParser, LineEndsDoNotChangeTheResult) {
    const std::vector<std::string> lines = {"; settings", "[ZFV]",        "ShowEvents = 2",
                                            "",           "Name=\"a b\"", "[Other]",
                                            "k=v",        "A Line1=x",    "A Line2=y"};
    const std::string expected = "[ZFV]\nShowEvents=2\nName=a b\n[Other]\nk=v\nA=xy\n";
    // Both orders of the two-byte pair are covered beside the single bytes.
    for (const char* end : {"\n", "\r\n", "\r", "\n\r"}) {
        std::string withEnds;
        std::string noLastEnd;
        // Builds the same text twice. In noLastEnd the final line stops at the end of the file,
        // and it has to be parsed all the same.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            withEnds += lines[i] + end;
            noLastEnd += lines[i] + (i + 1 < lines.size() ? end : "");
        }
        for (const std::string& bytes : {withEnds, noLastEnd}) {
            Parsed p = ParseFile("ends.ini", bytes);
            // The line end is printed as a number because a raw CR or LF would garble the message.
            EXPECT_EQ(0, p.status) << int(end[0]) << " " << bytes.size();
            EXPECT_EQ(expected, p.dump) << int(end[0]) << " " << bytes.size();
        }
    }
}

TEST(IniParser, LinesOfAnyLengthAreReadWhole) {
    // The line buffer starts at 256 bytes (255 characters) and doubles; it stays doubled for
    // the lines that follow.
    for (std::size_t length : {254u, 255u, 256u, 257u, 510u, 511u, 512u, 1000u, 1023u, 1024u, 5000u}) {
        // "k=" takes two characters, so the whole line is exactly length long. With the
        // terminator, 255 just fits the first 256 bytes, 256 forces the first doubling and 512 the
        // second.
        std::string k = "k=" + std::string(length - 2, 'k');
        std::string z = "z=" + std::string(length - 2, 'z');
        for (const char* end : {"\n", "\r\n", "\r"}) {
            // The last line, with and without its line end, as the first long line and after one.
            for (const char* last : {end, ""}) {
                // With afterLong the buffer has already grown when z is read. Without it, z itself
                // is what makes it grow. The short x=1 in between shows that a long line leaves
                // nothing behind in a short one.
                for (bool afterLong : {false, true}) {
                    std::string bytes =
                        std::string("[S]") + end + (afterLong ? k + end : "") + "x=1" + end + z + last;
                    Parsed p = ParseFile("long.ini", bytes);
                    EXPECT_EQ(0, p.status) << length;
                    // Compares inside EXPECT_TRUE and prints 80 characters of the dump, since
                    // EXPECT_EQ would print thousands of them on a mismatch.
                    EXPECT_TRUE("[S]\n" + (afterLong ? k + "\n" : "") + "x=1\n" + z + "\n" == p.dump)
                        << length << " " << int(end[0]) << " " << std::strlen(last) << " " << afterLong
                        << "\n"
                        << p.dump.substr(0, 80);
                }
            }
        }
    }
}

TEST(IniParser, ALineEndPairAcrossARefillIsOneLineEnd) {
    // The reader's first block ends between the CR and the LF of the first entry.
    std::string line = "k=" + std::string(kLineFileBlockSize - 4 - 1 - 2, 'v');
    std::string bytes = "[S]\n" + line + "\r\nnext=1\r\n";
    ASSERT_EQ('\r', bytes[kLineFileBlockSize - 1]);
    Parsed p = ParseFile("split.ini", bytes);
    EXPECT_EQ(0, p.status);
    EXPECT_TRUE("[S]\n" + line + "\nnext=1\n" == p.dump) << p.dump.substr(0, 80);
}

TEST(IniParser, ANulByteEndsALine) {
    // The 12 bytes are 3 for the header, 1 zero, 3 for a=1, 2 zeros and 3 for b=2. The length has
    // to be passed, or the string would end at the first zero. The doubled zero makes an empty
    // line, which is skipped.
    Parsed p = ParseFile("nul.ini", std::string("[S]\0a=1\0\0b=2", 12));
    EXPECT_EQ(0, p.status);
    EXPECT_EQ("[S]\na=1\nb=2\n", p.dump);
}

TEST(IniParser, FilesThatCannotBeReadOrOpened) {
    Handle handle;
    EXPECT_EQ(kIniCannotOpen, IniReadFile(handle.h, "/no-such-file.ini"));
    EXPECT_EQ(kIniCannotOpen, IniReadFile(handle.h, nullptr));
    // A null handle is what a failed IniNew leaves, so it is reported as lack of memory whatever
    // the path is.
    EXPECT_EQ(kIniNoMemory, IniReadFile(nullptr, "/x.ini"));
    // A folder opens, but reading it fails.
    EXPECT_EQ(kIniReadError, IniReadFile(handle.h, "/"));
    // None of the failed reads may leave sections behind in the handle.
    EXPECT_EQ("", Dump(handle.h));
}

TEST(IniParser, AStreamThatCannotSeekGivesTheSeekResult) {
    int fds[2];
    // A pipe has no position to seek to, so the -1 of the failed seek is what the caller gets.
    ASSERT_EQ(0, pipe(fds));
    ASSERT_EQ(4, write(fds[1], "k=v\n", 4));
    // With the writing end closed, anything that did read the pipe would meet its end and not wait
    // for more bytes.
    close(fds[1]);
    // The stream takes over the descriptor, so fclose closes the reading end too.
    std::FILE* stream = fdopen(fds[0], "rb");
    ASSERT_NE(nullptr, stream);
    Handle handle;
    EXPECT_EQ(-1, IniReadStream(handle.h, stream));
    std::fclose(stream);
}

// Refills that fail after the first block.
std::int32_t g_refills;
// Takes the place of a LineFile's read function. The first call reads for real and later ones
// report an error. The parameters have no room for a counter, so it is a global that has to be set
// to 0 before each use.
std::int32_t FailSecondRefill(std::FILE* source, std::int32_t size, std::int32_t* got, char* block) {
    return ++g_refills == 1 ? LineFileReadFromFile(source, size, got, block) : kIniReadError;
}

// Fits the LineFile reader to the untyped source that IniParse passes through. The pointer given
// to IniParse along with this function has to be a LineFile.
std::int32_t ReadLine(void* source, char* out, std::int32_t capacity, std::int32_t* endOfFile,
                      std::int32_t* endOfLine, std::int32_t* lineNumber) {
    return IniLineFileInputFunction(static_cast<LineFile*>(source), out, capacity, endOfFile, endOfLine,
                                    lineNumber);
}

TEST(IniParser, WhatWasBuiltBeforeAReadErrorStays) {
    std::string bytes = "[S]\na=1\nB Line1=x\n";
    // The padding alone is a whole block long, so its line cannot end within the first block. The
    // second refill fails in the middle of that line.
    bytes += "pad=" + std::string(kLineFileBlockSize, 'p') + "\n[T]\nc=3\n";
    // The controller path already starts with a slash, so putting the root in front gives the host
    // path that fopen needs.
    std::string host = TestRoot() + Fixture("readerror.ini", bytes);
    std::FILE* stream = std::fopen(host.c_str(), "rb");
    ASSERT_NE(nullptr, stream);
    LineFile* file = LineFileNew(stream);
    // Replaced before the first line is asked for, so the counter sees every refill.
    file->read = FailSecondRefill;
    g_refills = 0;
    Handle handle;
    EXPECT_EQ(kIniReadError, IniParse(handle.h, ReadLine, file));
    // The LineFile goes first because it refers to the stream, which is then closed separately.
    LineFileFree(file);
    std::fclose(stream);
    // The broken line and everything after it are lost; nothing is joined.
    EXPECT_EQ("[S]\na=1\nB Line1=x\n", Dump(handle.h));
    std::int32_t a = 0;
    // The handle can still be searched after the error, so a caller may use the entries that were
    // read.
    EXPECT_EQ(1, IniGetInt(handle.h, "S", "a", &a));
    EXPECT_EQ(1, a);
}

TEST(IniParser, ASecondParseReplacesTheFirst) {
    Handle handle;
    ASSERT_EQ(0, IniReadFile(handle.h, Fixture("first.ini", "[A]\nk=old\n[B]\nj=1\n").c_str()));
    const char* value = nullptr;
    ASSERT_EQ(1, IniGetValue(handle.h, "A", "k", &value)); // leaves A as the cached section
    ASSERT_EQ(0, IniReadFile(handle.h, Fixture("second.ini", "[C]\nx=1\n[a]\nk=new\n").c_str()));
    EXPECT_EQ("[C]\nx=1\n[a]\nk=new\n", Dump(handle.h));
    // The new file spells the section [a] and puts it second, so a section cached from the first
    // parse would be a stale pointer. Finding "new" shows that the lookup was done afresh.
    ASSERT_EQ(1, IniGetValue(handle.h, "A", "k", &value));
    EXPECT_STREQ("new", value);
    EXPECT_EQ(0, IniSectionExists(handle.h, "B"));
}

class Lookups : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a missing
        // or half-filled handle.
        ASSERT_NE(nullptr, handle.h);
        ASSERT_EQ(0, IniReadFile(handle.h, Fixture("lookups.ini", "[ZFV]\nShowEvents=2\nA B=1\n"
                                                                  "[Other]\nShowEvents=7\n")
                                               .c_str()));
    }
    Handle handle;
};

TEST_F(Lookups, NamesMatchWithoutRegardToCaseOrSurroundingBlanks) {
    // Blanks are forgiven around a name but not inside it: "A  B" with two blanks does not find "A
    // B". ZF and ZFVX check that neither a prefix nor a longer name passes for ZFV.
    struct Case {
        const char* section;
        const char* key;
        const char* value; // null: not found
    } cases[] = {
        {"ZFV", "ShowEvents", "2"},      {" zfv ", "SHOWEVENTS\t", "2"},
        {"other", "showevents", "7"},    {"ZFV", "a b", "1"},
        {"ZFV", "A  B", nullptr},        {"ZF", "ShowEvents", nullptr},
        {"ZFVX", "ShowEvents", nullptr}, {"ZFV", "ShowEvent", nullptr},
        {"", "ShowEvents", nullptr},     {"Other", "A B", nullptr},
    };
    // Twice, so that each lookup also runs after the cache holds another section.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            // Starts as something other than null, so that a failed lookup is seen to set the
            // pointer to null.
            const char* value = "unset";
            std::int32_t found = IniGetValue(handle.h, c.section, c.key, &value);
            EXPECT_EQ(c.value != nullptr ? 1 : 0, found) << c.section << "/" << c.key;
            if (c.value != nullptr) {
                EXPECT_STREQ(c.value, value) << c.section << "/" << c.key;
            } else {
                EXPECT_EQ(nullptr, value);
            }
            // The existence check has to agree with the lookup in each case, including the ones
            // not found.
            EXPECT_EQ(found, IniEntryExists(handle.h, c.section, c.key));
        }
    }
    EXPECT_EQ(1, IniSectionExists(handle.h, "  other"));
    EXPECT_EQ(0, IniSectionExists(handle.h, "Others"));
    EXPECT_EQ(0, IniSectionExists(nullptr, "ZFV"));
}

TEST(IniParser, ComparisonFunctions) {
    char name[] = "ZFV";
    // The comparisons look at the name alone, so the entry list and the value can stay null.
    IniSection section{name, nullptr};
    // The functions expect the address of a list element, and since the lists store pointers that
    // is a pointer to a pointer.
    IniSection* element = &section;
    char key[] = "A B";
    IniEntry entry{key, nullptr};
    IniEntry* entryElement = &entry;
    EXPECT_EQ(0, IniCompareSectionToName("ZFV", &element));
    EXPECT_NE(0, IniCompareSectionToName("zfv", &element));
    EXPECT_NE(0, IniCompareSectionToName("ZFV ", &element));
    EXPECT_EQ(0, IniCompareISectionToName(" zfv \t", &element));
    EXPECT_NE(0, IniCompareISectionToName("zfvx", &element));
    EXPECT_NE(0, IniCompareISectionToName("zf", &element));
    EXPECT_EQ(0, IniCompareEntryToName("A B", &entryElement));
    EXPECT_NE(0, IniCompareEntryToName("a b", &entryElement));
    EXPECT_EQ(0, IniCompareIEntryToName("a b", &entryElement));
    EXPECT_NE(0, IniCompareIEntryToName("a  b", &entryElement));
    // Only ASCII letters fold.
    char accented[] = "\xE9";
    // element points at section, so the next comparison sees the new name. 0xC9 and 0xE9 are the
    // two cases of one letter in Latin-1, and they have to stay different.
    section.name = accented;
    EXPECT_NE(0, IniCompareISectionToName("\xC9", &element));
}

// A handle over a fixture of "k=<value>" lines in section S.
struct Values {
    // Value i is written as the raw text of key ki, so keys follow the order of the vector and a
    // test can use one index for its case and its key.
    explicit Values(const std::vector<std::string>& values) {
        std::string bytes = "[S]\n";
        for (std::size_t i = 0; i < values.size(); ++i) {
            bytes += "k" + std::to_string(i) + "=" + values[i] + "\n";
        }
        // A fatal ASSERT cannot be used in a constructor because it returns a value-less return,
        // so a failed read is only recorded here.
        EXPECT_EQ(0, IniReadFile(handle.h, Fixture("values.ini", bytes).c_str()));
    }
    static std::string key(std::size_t i) { return "k" + std::to_string(i); }
    Handle handle;
};

TEST(IniParser, Escapes) {
    // stored is what the file holds, with each backslash doubled for C++. A "\x" takes exactly two
    // hex digits of either case: "\x414" is 0x41, the letter A, followed by a plain 4. Before
    // other characters the backslash is just dropped, as in "\q" and "\X", and so is one at the
    // very end. A decoded zero byte ends the C string, so "a\x00b" reads as "a".
    struct Case {
        std::string stored;
        std::string decoded;
    } cases[] = {
        {"a\\qb", "aqb"},
        {"\\\\", "\\"},
        {"\\x41", "A"},
        {"\\x4a\\x4A", "JJ"},
        {"\\xff", "\xFF"},
        {"\\n", "\n"},
        {"\\t", "\t"},
        {"a\\\"b", "a\"b"},
        {"a\"b", "a\"b"},
        {"\\\\n", "\\n"},
        {"\\\\\\n", "\\\n"},
        {"ab\\", "ab"},
        {"\\x414", "A4"},
        {"\\X41", "X41"},
        {"a\\x00b", "a"},
        // A cut-short "\x" stands for a plain "x"; what follows is read as usual.
        {"\\x", "x"},
        {"\\x4", "x4"},
        {"\\xG1", "xG1"},
        {"\\x4g", "x4g"},
        {"\\x\\n", "x\n"},
        {"\\x4\\", "x4"},
    };
    std::vector<std::string> stored;
    for (const Case& c : cases) {
        stored.push_back(c.stored);
    }
    Values v(stored);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char* value = nullptr;
        ASSERT_EQ(1, IniGetString(v.handle.h, "S", Values::key(i).c_str(), &value)) << stored[i];
        EXPECT_EQ(cases[i].decoded, std::string(value)) << stored[i];
    }
    const char* value = "unset";
    EXPECT_EQ(0, IniGetString(v.handle.h, "S", "missing", &value));
    // A missing key also clears the pointer, so no text from an earlier read can be mistaken for
    // its value.
    EXPECT_EQ(nullptr, value);
}

TEST(IniParser, TheValueBufferGrowsAndGivesBackWhatIsFarTooLarge) {
    // The buffer grows to the text length plus a terminator, so 256 characters need 257 bytes. It
    // shrinks when more than 1024 bytes would be spare: at 2001 bytes, a text of 976 needs 977 and
    // leaves 1024, so the buffer stays, while 975 leaves 1025 and brings it down to 976. It does
    // not go below 256, as the final short text shows.
    struct Case {
        std::size_t length;
        std::size_t bufferAfter;
    } cases[] = {
        {10, 256},   {255, 256}, {256, 257},   {100, 257}, {2000, 2001},
        {976, 2001}, {975, 976}, {1200, 1201}, {10, 256},
    };
    std::vector<std::string> stored;
    for (const Case& c : cases) {
        stored.push_back(std::string(c.length, 'v'));
    }
    Values v(stored);
    EXPECT_EQ(256u, v.handle.h->valueBuffer.size);
    // The order matters, since each expected size depends on the size left by the read before.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char* value = nullptr;
        ASSERT_EQ(1, IniGetString(v.handle.h, "S", Values::key(i).c_str(), &value));
        EXPECT_EQ(stored[i], value);
        EXPECT_EQ(cases[i].bufferAfter, v.handle.h->valueBuffer.size) << cases[i].length;
    }
}

TEST(IniParser, IntegerReads) {
    const std::int32_t NA = 0; // for a status other than 1
    // Blanks inside the quotes are trimmed too, so "\" 42 \"" reads as 42. A value with nothing
    // left after that gives status 0, the same as a missing key, and not the status for bad text.
    struct Case {
        std::string stored;
        std::int32_t intStatus;
        // The lowest value is written as -2147483647 - 1 because 2147483648 on its own does not
        // fit a 32-bit int.
        std::int32_t intValue;
        // A minus sign rules out an unsigned read even for "-0", which the signed read accepts as
        // 0.
        std::int32_t unsignedStatus;
        // 42949672950 would wrap to 4294967286 in 32 bits and look like a proper number, so
        // overflow has to be noticed while the digits are being added up.
        std::uint32_t unsignedValue;
    } cases[] = {
        {"  -12  ", 1, -12, kIniNotUnsigned, NA},
        {"+7", 1, 7, 1, 7},
        {"0", 1, 0, 1, 0},
        {"-0", 1, 0, kIniNotUnsigned, NA},
        {"007", 1, 7, 1, 7},
        {"\" 42 \"", 1, 42, 1, 42},
        {"\"\t42\x7F\"", 1, 42, 1, 42},
        {"2147483647", 1, 2147483647, 1, 2147483647u},
        {"-2147483648", 1, -2147483647 - 1, kIniNotUnsigned, NA},
        {"2147483648", kIniNotInt, NA, 1, 2147483648u},
        {"-2147483649", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"4294967295", kIniNotInt, NA, 1, 4294967295u},
        {"4294967296", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"42949672950", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"99999999999999999999", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"- 5", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"+-1", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"--1", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"1-", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"1 2", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"+", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"-", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"0x10", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"1.5", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"abc", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"\xB9", kIniNotInt, NA, kIniNotUnsigned, NA},
        {"\" \"", 0, NA, 0, NA},
        {"\"\"", 0, NA, 0, NA},
    };
    std::vector<std::string> stored;
    for (const Case& c : cases) {
        stored.push_back(c.stored);
    }
    Values v(stored);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const Case& c = cases[i];
        // The two sentinels differ from each other and from every number in the table, so a write
        // by a failed read would show.
        std::int32_t i32 = 12345;
        std::uint32_t u32 = 54321;
        EXPECT_EQ(c.intStatus, IniGetInt(v.handle.h, "S", Values::key(i).c_str(), &i32)) << c.stored;
        EXPECT_EQ(c.intStatus == 1 ? c.intValue : 12345, i32) << c.stored;
        EXPECT_EQ(c.unsignedStatus, IniGetUnsigned(v.handle.h, "S", Values::key(i).c_str(), &u32))
            << c.stored;
        EXPECT_EQ(c.unsignedStatus == 1 ? c.unsignedValue : 54321u, u32) << c.stored;
    }
    std::int32_t i32 = 5;
    std::uint32_t u32 = 6;
    EXPECT_EQ(0, IniGetInt(v.handle.h, "S", "missing", &i32));
    // A section that does not exist gives the same 0 as a missing key.
    EXPECT_EQ(0, IniGetUnsigned(v.handle.h, "None", "k0", &u32));
    EXPECT_EQ(5, i32);
    EXPECT_EQ(6u, u32);
}

TEST(IniParser, BooleanReads) {
    // Only the two words count, in any mix of cases, so 1, 0 and yes are refused. Blanks inside
    // the quotes are trimmed, but one within the word is not. A blank value gives status 0, like a
    // missing key.
    struct Case {
        std::string stored;
        std::int32_t status;
        std::int32_t value; // 7: unchanged
    } cases[] = {
        {"True", 1, 1},          {"true", 1, 1},
        {"TRUE", 1, 1},          {"\" true \"", 1, 1},
        {"False", 1, 0},         {"fALSE", 1, 0},
        {"1", kIniNotBool, 7},   {"0", kIniNotBool, 7},
        {"yes", kIniNotBool, 7}, {"Truex", kIniNotBool, 7},
        {"T", kIniNotBool, 7},   {"Tru e", kIniNotBool, 7},
        {"\" \"", 0, 7},
    };
    std::vector<std::string> stored;
    for (const Case& c : cases) {
        stored.push_back(c.stored);
    }
    Values v(stored);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        std::int32_t value = 7;
        EXPECT_EQ(cases[i].status, IniGetBool(v.handle.h, "S", Values::key(i).c_str(), &value)) << stored[i];
        EXPECT_EQ(cases[i].value, value) << stored[i];
    }
    std::int32_t value = 7;
    EXPECT_EQ(0, IniGetBool(v.handle.h, "S", "missing", &value));
    EXPECT_EQ(7, value);
}

// Every allocation of a whole read, made to fail in turn, is reported and leaks nothing.
TEST(IniParser, EveryFailedAllocationIsReported) {
    // Uses a quoted value with an escape, a joined run, a reopened section and a value of 600
    // characters, which is too long for the first value buffer, so the failures reach many
    // different steps of a read.
    std::string bytes =
        "[ZFV]\nShowEvents=2\nName=\"a\\x41\"\n[Other]\nA Line1=x\nA Line2=y\n[zfv]\nMore=1\n" +
        std::string("Long=") + std::string(600, 'l') + "\n";
    std::string path = Fixture("oom.ini", bytes);
    auto readAll = [&](std::string* dump) {
        IniHandle* h = IniNew();
        if (h == nullptr) {
            return kIniNoMemory;
        }
        std::int32_t status = IniReadFile(h, path.c_str());
        const char* text = nullptr;
        std::int32_t got = IniGetString(h, "ZFV", "Long", &text);
        // The lookup runs even when the parse failed, so a half-built handle is searched as well.
        // Its result counts only after a good parse, which keeps the first error as the answer.
        if (status == 0 && got != 1) {
            status = got;
        }
        if (status == 0) {
            got = IniGetString(h, "ZFV", "Name", &text);
            // A lookup answers 1 for success while readAll answers 0, so the 1 is translated and
            // other statuses pass through.
            status = got == 1 ? 0 : got;
        }
        *dump = Dump(h);
        IniFree(h);
        return status;
    };
    IniMemFailAllocation(0);
    std::string full;
    ASSERT_EQ(0, readAll(&full));
    // Taken right after one undisturbed run. It has to cover that run alone, because every n up to
    // it is expected to hit an allocation.
    std::uint32_t total = IniMemAllocationCount();
    // Guards the loop below: with a count of 0 it would not run once, and the test would pass
    // without having failed an allocation.
    ASSERT_GT(total, 20u);
    // Allocations are numbered from 1, so the last one is total itself.
    for (std::uint32_t n = 1; n <= total; ++n) {
        IniMemFailAllocation(n);
        std::string dump;
        EXPECT_EQ(kIniNoMemory, readAll(&dump)) << "allocation " << n;
    }
    // The setting outlives the test, and a later one in the same process would otherwise meet a
    // failing allocation.
    IniMemFailAllocation(0);
}

} // namespace
