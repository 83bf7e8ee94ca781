/*
 * Runs tables of short texts through two layers: the wurlparse functions, which give numeric
 * codes, statuses and raw parts, and WendoURL, which holds a kind and a list of elements. Small
 * helpers convert between std::u16string and WideString, and flatten a URL into plain structs, so
 * that expected values can be written as literals and failures stay readable. The grammar tests
 * come first, then parsing, appending, errors, equality and quoting. A last test with random texts
 * ties the layers together by requiring that isValid and parse agree. Each test builds its own
 * objects, so the order in which they run does not matter.
 */
#include "zu/vor/WendoURL.h"

#include "zu/vor/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using zu::vor::WChar;
using zu::vor::WendoURL;
using zu::vor::WideString;
namespace wurlparse = zu::vor::wurlparse;

namespace {

// The length is handed over explicitly instead of being found by looking for a terminator.
WideString Wide(const std::u16string& s) {
    return WideString(s.data(), static_cast<std::uint32_t>(s.size()));
}

std::u16string Std(const WideString& s) {
    return std::u16string(s.begin(), s.end());
}

// Readable in failure messages: every unit outside printable ASCII as \uXXXX.
std::string Show(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Eight units are enough: a backslash, the letter u, four hex digits and the
            // terminator make seven, and a char16_t needs no more than four digits.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

// Expected statuses are written as unsigned hex, while toStatus and the extractors are compared as
// signed 32-bit values. 0x8ABC0025 is above 0x7FFFFFFF, so it turns negative here; comparing the
// unsigned literal directly would mix signedness.
std::int32_t Status(std::uint32_t s) {
    return static_cast<std::int32_t>(s);
}

// The grammar over the whole text, then each extractor: its part and its result.
TEST(WendoURLGrammar, CodesStatusesAndParts) {
    struct Case {
        std::u16string text;
        std::uint32_t code;
        // What toStatus makes of the code for the whole text. Each extractor has a result of its
        // own because it may succeed where the whole text does not: \\PC1 has status 0x8ABC0025,
        // yet the machine and process extractors return 0 and only the path extractor returns that
        // status.
        std::uint32_t status;
        std::u16string machine;
        std::uint32_t machineResult;
        std::u16string process;
        std::uint32_t processResult;
        std::u16string path;
        std::uint32_t pathResult;
    };
    const std::uint32_t none = 0x8ABC0025u; // no process
    const std::uint32_t alone = 0x8ABC0022u;
    // Codes 0 and 2 to 4 leave usable parts; from 5 upwards all three extractors return the status
    // of the whole text and an empty part. A path may begin with parents, as in ..\..\a, but a
    // parent behind a name, as in a\..\b, is code 8. After a single leading backslash one parent
    // is accepted and a second one is code 8.
    const Case cases[] = {
        {u"\\\\PC1\\Main\\Folder.Item", 0, 0, u"PC1", 0, u"Main", 0, u"Folder.Item", 0},
        {u"\\\\.\\Main\\x", 0, 0, u".", 0, u"Main", 0, u"x", 0},
        {u"\\\\PC1.corp.example\\Main\\x.y", 0, 0, u"PC1.corp.example", 0, u"Main", 0, u"x.y", 0},
        {u"\\\\PC1\\'M.x'\\t", 0, 0, u"PC1", 0, u"'M.x'", 0, u"t", 0},
        {u"\\\\PC1\\Main\\a.", 0, 0, u"PC1", 0, u"Main", 0, u"a.", 0},
        {u"\\\\PC1\\Main\\a\\", 0, 0, u"PC1", 0, u"Main", 0, u"a", 0},
        {u"\\\\PC1", 4, none, u"PC1", 0, u"", 0, u"", none},
        {u"\\\\PC1\\", 4, none, u"PC1", 0, u"", 0, u"", none},
        {u"\\\\.", 4, none, u".", 0, u"", 0, u"", none},
        {u"\\\\PC1\\Main", 2, 0x8ABC0027u, u"PC1", 0, u"Main", 0, u"", 0},
        {u"\\\\PC1\\Main\\", 2, 0x8ABC0027u, u"PC1", 0, u"Main", 0, u"", 0},
        {u"\\\\", 3, alone, u"", 0, u"", alone, u"", alone},
        {u"\\\\\\x", 5, 0x8ABC0101u, u"", 0x8ABC0101u, u"", 0x8ABC0101u, u"", 0x8ABC0101u},
        {u"\\\\x y\\P", 7, 0x8ABC0024u, u"", 0x8ABC0024u, u"", 0x8ABC0024u, u"", 0x8ABC0024u},
        {u"\\\\.x", 7, 0x8ABC0024u, u"", 0x8ABC0024u, u"", 0x8ABC0024u, u"", 0x8ABC0024u},
        {u"\\\\PC1\\Main\\a\\\\b", 8, 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u},
        {u"\\\\PC1\\Main\\a..b", 8, 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u},
        {u"\\\\PC1\\\\x", 8, 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u},
        {u"\\\\PC1\\.x", 8, 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u},
        {u"\\\\PC1\\Main\\.x", 8, 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u},
        {u"\\\\PC1\\Ma/in\\x", 9, 0x8ABC0026u, u"", 0x8ABC0026u, u"", 0x8ABC0026u, u"", 0x8ABC0026u},
        {u"\\\\PC1\\Main.x", 9, 0x8ABC0026u, u"", 0x8ABC0026u, u"", 0x8ABC0026u, u"", 0x8ABC0026u},
        {u"\\\\ x", 13, 0x8ABC0023u, u"", 0x8ABC0023u, u"", 0x8ABC0023u, u"", 0x8ABC0023u},
        {u"\\\\'x'\\P", 13, 0x8ABC0023u, u"", 0x8ABC0023u, u"", 0x8ABC0023u, u"", 0x8ABC0023u},
        {u"..\\..\\a", 0, 0, u"", 0, u"", 0, u"..\\..\\a", 0},
        {u"..\\", 2, 0x8ABC0027u, u"", 0, u"", 0, u"", 0},
        {u"..", 11, 0x8ABC0028u, u"", 0x8ABC0028u, u"", 0x8ABC0028u, u"", 0x8ABC0028u},
        {u"..\\.", 11, 0x8ABC0028u, u"", 0x8ABC0028u, u"", 0x8ABC0028u, u"", 0x8ABC0028u},
        {u".a", 11, 0x8ABC0028u, u"", 0x8ABC0028u, u"", 0x8ABC0028u, u"", 0x8ABC0028u},
        {u"..\\\\a", 8, 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u},
        {u"a\\..\\b", 8, 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u},
        {u"\\..\\a", 0, 0, u"", 0, u"", 0, u"..\\a", 0},
        {u"\\a\\b", 0, 0, u"", 0, u"", 0, u"a\\b", 0},
        {u"\\", 2, 0x8ABC0027u, u"", 0, u"", 0, u"", 0},
        {u"\\..\\..\\a", 8, 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u, u"", 0x8ABC0102u},
        {u"\\.a", 11, 0x8ABC0028u, u"", 0x8ABC0028u, u"", 0x8ABC0028u, u"", 0x8ABC0028u},
        {u"'a\\b'", 0, 0, u"", 0, u"", 0, u"'a\\b'", 0},
        {u"'it''s'", 0, 0, u"", 0, u"", 0, u"'it''s'", 0},
        {u"''", 0, 0, u"", 0, u"", 0, u"''", 0},
        {u"'abc", 14, 0x8ABC0104u, u"", 0x8ABC0104u, u"", 0x8ABC0104u, u"", 0x8ABC0104u},
        {u"a.b.", 0, 0, u"", 0, u"", 0, u"a.b.", 0},
        {u"a'b'", 11, 0x8ABC0028u, u"", 0x8ABC0028u, u"", 0x8ABC0028u, u"", 0x8ABC0028u},
        {u"a\\\r", 12, 0x8ABC0030u, u"", 0x8ABC0030u, u"", 0x8ABC0030u, u"", 0x8ABC0030u},
        {u"\n", 12, 0x8ABC0030u, u"", 0x8ABC0030u, u"", 0x8ABC0030u, u"", 0x8ABC0030u},
        {u"", 2, 0x8ABC0027u, u"", 0, u"", 0, u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.text));
        const WideString text = Wide(c.text);
        // The pointers point into text, which therefore has to outlive them.
        const WChar* cursor = text.c_str();
        // These bounds start uninitialised and are not read here; the parts are checked through
        // the extractors instead.
        const WChar *mb, *me, *pb, *pe, *ab, *ae;
        const std::uint32_t code =
            wurlparse::parse(cursor, text.c_str() + text.size(), mb, me, pb, pe, ab, ae);
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(Status(c.status), wurlparse::toStatus(code));
        // Codes 2 to 4 mark texts that lack some part but are still valid: \\PC1 has code 4 and is
        // accepted, while \\\x has code 5 and is refused. Code 1 is deliberately outside the
        // accepted range.
        EXPECT_EQ(c.code == 0 || (c.code >= 2 && c.code <= 4), WendoURL::isValid(text));

        // The old content shows that an extractor overwrites its output even when it fails: the
        // refused rows expect an empty string, not "stale". It is set again before each call so
        // that one extractor cannot hide behind the result of another.
        WideString out(u"stale");
        EXPECT_EQ(Status(c.machineResult), wurlparse::extractMachine(text.c_str(), out));
        EXPECT_EQ(c.machine, Std(out));
        out = u"stale";
        EXPECT_EQ(Status(c.processResult), wurlparse::extractProcess(text.c_str(), out));
        EXPECT_EQ(c.process, Std(out));
        out = u"stale";
        EXPECT_EQ(Status(c.pathResult), wurlparse::extractPath(text.c_str(), out));
        EXPECT_EQ(c.path, Std(out));
    }
}

TEST(WendoURLGrammar, StatusTableAndNullTexts) {
    // The index is the code, so the order of entries matters: index 4 holds 0x8ABC0025, the status
    // the grammar table expects for \\PC1. Codes 6 and 10 occur in no row of that table and are
    // checked only here. Codes 1, 15 and 16 share the general 0x80004005.
    const std::uint32_t statuses[] = {0,           0x80004005u, 0x8ABC0027u, 0x8ABC0022u, 0x8ABC0025u,
                                      0x8ABC0101u, 0x8ABC0100u, 0x8ABC0024u, 0x8ABC0102u, 0x8ABC0026u,
                                      0x8ABC0103u, 0x8ABC0028u, 0x8ABC0030u, 0x8ABC0023u, 0x8ABC0104u,
                                      0x80004005u, 0x80004005u};
    for (std::uint32_t code = 0; code < sizeof statuses / sizeof statuses[0]; ++code) {
        EXPECT_EQ(Status(statuses[code]), wurlparse::toStatus(code)) << code;
    }
    // A code far beyond the table has to give the general failure as well.
    EXPECT_EQ(Status(0x80004005u), wurlparse::toStatus(0xFFFFFFFFu));

    WideString out(u"stale");
    EXPECT_EQ(0, wurlparse::extractMachine(nullptr, out));
    EXPECT_TRUE(out.empty());
    out = u"stale";
    EXPECT_EQ(Status(0x8ABC0022u), wurlparse::extractProcess(nullptr, out));
    EXPECT_TRUE(out.empty());
    out = u"stale";
    EXPECT_EQ(Status(0x8ABC0022u), wurlparse::extractPath(nullptr, out));
    EXPECT_TRUE(out.empty());
}

TEST(WendoURLGrammar, CharacterClasses) {
    using wurlparse::CSingleQuote;
    using wurlparse::PathSeparator;
    struct Case {
        WChar c;
        bool name, machine, process;
    };
    // The classes overlap without being nested: a slash may stand in a name but not in a machine
    // or process, and a dot or apostrophe only in a process. Zero belongs to none. Units are
    // judged one at a time, so the lone surrogate 0xD800 passes everywhere.
    const Case cases[] = {
        {u'a', true, true, true},    {u'\\', false, false, false}, {u'.', false, false, true},
        {u'\'', false, false, true}, {13, false, false, true},     {10, false, false, true},
        {u'/', true, false, false},  {u' ', true, false, true},    {u'\t', true, false, true},
        {0, false, false, false},    {0xE9, true, true, true},     {0xD800, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(c.name, PathSeparator::isNameChar(c.c));
        // isSpecial has to be the exact complement of isNameChar, so a change to one class must be
        // made in the other too.
        EXPECT_EQ(!c.name, CSingleQuote::isSpecial(c.c));
        EXPECT_EQ(c.machine, PathSeparator::isMachineChar(c.c));
        EXPECT_EQ(c.process, PathSeparator::isProcessChar(c.c));
    }
    // One unit outside the name class is enough to ask for quotes: the dot in a.b does, while the
    // space and slash in "a b/c" do not.
    EXPECT_TRUE(CSingleQuote::needsQuoting(u"a.b"));
    EXPECT_FALSE(CSingleQuote::needsQuoting(u"a b/c"));
    EXPECT_FALSE(CSingleQuote::needsQuoting(nullptr));
}

// The tokens WendoURL::parse walks, from each position the walk reaches.
TEST(WendoURLGrammar, NextToken) {
    struct Case {
        std::u16string text;
        std::u16string token;
    };
    // Separators in front of a token are skipped, so .Item gives Item. A dot at the very end
    // belongs to the token, so .b. gives b. with its dot. Two dots count as a parent only before a
    // backslash or the end of the text, which is why ..x gives nothing.
    const Case cases[] = {
        {u"\\\\PC1.corp\\Main", u"PC1.corp"},
        {u"\\\\.\\Main", u"."},
        {u"\\\\", u""},
        {u"\\Main\\x", u"Main"},
        {u".Item", u"Item"},
        {u"..\\a", u".."},
        {u"\\..\\a", u".."},
        {u"..", u".."},
        {u"..x", u""},
        {u".b.", u"b."},
        {u".'b'.", u"'b'."},
        {u"'a.b'\\c", u"'a.b'"},
        {u"'open", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.text));
        const WideString text = Wide(c.text);
        const WChar* b = nullptr;
        const WChar* e = nullptr;
        wurlparse::nextToken(text.c_str(), b, e, 0);
        EXPECT_EQ(c.token, std::u16string(b, e));
        // An empty token has to sit at the end of the text even when units were left over: for ..x
        // the start is at index 3, not 0.
        if (c.token.empty()) {
            EXPECT_EQ(text.c_str() + text.size(), b);
        }
    }
}

// A plain copy of what an element reports, so that expected lists can be written in braces.
struct ElementView {
    std::u16string name; // ".." for a parent
    // 0 for the first element, whatever separator it was built with.
    WChar separator;
    bool first;
};

std::vector<ElementView> Elements(const WendoURL& url) {
    std::vector<ElementView> out;
    for (const WendoURL::Element& e : url) {
        // isParent has to be asked first, because getName throws for a parent. A quoted name '..'
        // would look the same as a parent in this view; the equality test tells the two apart.
        out.push_back({e.isParent() ? std::u16string(u"..") : Std(e.getName()),
                       static_cast<WChar>(e.getSeparator()), e.isFirst()});
    }
    return out;
}

void ExpectElements(const std::vector<ElementView>& expected, const WendoURL& url) {
    const std::vector<ElementView> got = Elements(url);
    // A fatal check, since the loop indexes both lists by the same i and would run past the
    // shorter one.
    ASSERT_EQ(expected.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Show(expected[i].name), Show(got[i].name));
        EXPECT_EQ(expected[i].separator, got[i].separator);
        EXPECT_EQ(expected[i].first, got[i].first);
    }
}

// What each text yields, and the text written back.
TEST(WendoURL, ParseAndToString) {
    struct Case {
        std::u16string text;
        // 1 for texts starting with \\, 2 for \\. in front, 3 for a single leading backslash and 4
        // for the rest, including the empty text.
        std::uint32_t kind;
        std::vector<ElementView> elements;
        std::u16string written;
    };
    const Case cases[] = {
        {u"\\\\PC1\\Main\\Folder.Item",
         1,
         {{u"PC1", 0, true}, {u"Main", u'\\', false}, {u"Folder", u'\\', false}, {u"Item", u'.', false}},
         u"\\\\PC1\\Main\\Folder.Item"},
        {u"\\\\.\\Main\\x", 2, {{u"Main", 0, true}, {u"x", u'\\', false}}, u"\\\\.\\Main\\x"},
        {u"\\\\PC1", 1, {{u"PC1", 0, true}}, u"\\\\PC1"},
        {u"\\\\PC1\\", 1, {{u"PC1", 0, true}}, u"\\\\PC1"},
        {u"\\\\", 1, {}, u"\\\\"},
        {u"\\\\.", 2, {}, u"\\\\.\\"},
        {u"\\a\\b", 3, {{u"a", 0, true}, {u"b", u'\\', false}}, u"\\a\\b"},
        {u"\\", 3, {}, u"\\"},
        {u"\\..\\a", 3, {{u"..", 0, true}, {u"a", u'\\', false}}, u"\\..\\a"},
        {u"..\\..\\a", 4, {{u"..", 0, true}, {u"..", u'\\', false}, {u"a", u'\\', false}}, u"..\\..\\a"},
        {u"'a\\b'", 4, {{u"a\\b", 0, true}}, u"'a\\b'"},
        {u"'it''s'", 4, {{u"it's", 0, true}}, u"'it''s'"},
        {u"'plain'.x", 4, {{u"plain", 0, true}, {u"x", u'.', false}}, u"plain.x"},
        {u"a.b.", 4, {{u"a", 0, true}, {u"b.", u'.', false}}, u"a.'b.'"},
        {u"x.'y'.", 4, {{u"x", 0, true}, {u"y.", u'.', false}}, u"x.'y.'"},
        {u"\\\\PC1\\Main\\'a\rb'",
         1,
         {{u"PC1", 0, true}, {u"Main", u'\\', false}, {u"a\rb", u'\\', false}},
         u"\\\\PC1\\Main\\'a\rb'"},
        {u"a\\", 4, {{u"a", 0, true}}, u"a"},
        {u"", 4, {}, u""},
        // The URL read from "..\" is written "..", which the grammar refuses.
        {u"..\\", 4, {{u"..", 0, true}}, u".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.text));
        const WendoURL url(Wide(c.text));
        EXPECT_EQ(c.kind, url.getKind());
        ExpectElements(c.elements, url);
        EXPECT_EQ(Show(c.written), Show(Std(url.toString())));
        EXPECT_EQ(Show(c.written), Show(Std(url.getText())));
        // Reading back is checked only where the written text is sure to parse, so URLs ending in
        // a parent are left out.
        if (!c.elements.empty() && c.elements.back().name != u"..") {
            EXPECT_TRUE(WendoURL(url.toString()) == url);
        }
    }
    // A default URL and one made from a null pointer must match: kind 4 without elements.
    const WendoURL empty;
    EXPECT_EQ(4u, empty.getKind());
    EXPECT_EQ(0u, empty.getElementCount());
    EXPECT_TRUE(WendoURL(nullptr) == empty);
}

// The text given as a pointer ends at its first zero unit; isValid reads the whole string.
TEST(WendoURL, ZeroUnits) {
    // Read as a pointer, this is just "a". With length 5 the zero at index 1 counts as a unit of
    // the text, and the grammar refuses it.
    const WChar text[] = {u'a', 0, u'\\', u'\\', u'\\', 0};
    const WendoURL url(text);
    ExpectElements({{u"a", 0, true}}, url);
    EXPECT_FALSE(WendoURL::isValid(WideString(text, 5)));
    EXPECT_TRUE(WendoURL::isValid(WideString(text, 1)));
}

TEST(WendoURL, Append) {
    struct Case {
        std::u16string base;
        std::u16string other;
        // Joins the first appended element to the base: with '.' the name Item lands behind T as
        // T.Item. Later elements bring their own separators.
        WChar separator;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"\\\\PC1\\Main\\a\\b", u"..\\c", u'\\', u"\\\\PC1\\Main\\a\\c"},
        {u"\\\\PC1\\Main", u"x.y", u'\\', u"\\\\PC1\\Main\\x.y"},
        {u"\\\\PC1\\Main\\T", u"Item", u'.', u"\\\\PC1\\Main\\T.Item"},
        {u"\\\\PC1\\Main\\T", u"'a.b'", u'.', u"\\\\PC1\\Main\\T.'a.b'"},
        // Parents climb past the machine element; at the top of the URL they are dropped.
        {u"\\\\PC1", u"..\\PC2\\Main", u'\\', u"\\\\PC2\\Main"},
        {u"\\\\PC1\\Main", u"..\\..\\..\\x", u'\\', u"\\\\x"},
        {u"\\\\PC1\\Main", u"..\\..\\", u'\\', u"\\\\"},
        {u"\\\\.\\Main", u"..\\..\\Other", u'\\', u"\\\\.\\Other"},
        // A rooted path keeps one parent at its top, a relative path every one.
        {u"\\a", u"..\\..\\..\\b", u'\\', u"\\..\\b"},
        {u"a", u"..\\..\\..\\b", u'\\', u"..\\..\\b"},
        {u"..\\a", u"..\\..\\", u'\\', u"..\\.."},
        {u"", u"x\\y", u'\\', u"x\\y"},
        {u"a", u"", u'\\', u"a"},
        // Separator 0 behind existing elements is taken as '\'.
        {u"a", u"b", 0, u"a\\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.base) + " + " + Show(c.other));
        WendoURL url(Wide(c.base));
        // Kept to show that appending leaves the kind of the base alone, although every appended
        // URL here is relative.
        const std::uint32_t kind = url.getKind();
        url.append(WendoURL(Wide(c.other)), c.separator);
        EXPECT_EQ(Show(c.expected), Show(Std(url.toString())));
        EXPECT_EQ(kind, url.getKind());
        if (url.getElementCount() != 0) {
            EXPECT_TRUE(url[0].isFirst());
            EXPECT_EQ(0, url[0].getSeparator());
            for (std::uint32_t i = 1; i < url.getElementCount(); ++i) {
                EXPECT_FALSE(url[i].isFirst());
                EXPECT_NE(0, url[i].getSeparator());
            }
        }
    }
}

TEST(WendoURL, AppendElementAssignAndRemoveLast) {
    WendoURL url;
    // The backslash is accepted but reported as 0, because the element becomes the first of an
    // empty URL.
    url.appendElement(WendoURL::Element(u'\\', Wide(u"Main")));
    url.appendElement(WendoURL::Element(u'.', Wide(u"Item")));
    ExpectElements({{u"Main", 0, true}, {u"Item", u'.', false}}, url);

    const WendoURL machine(u"\\\\PC1\\Main\\a\\b");
    WendoURL part;
    // Skips PC1 and Main. The copied a had a backslash in front and has to report 0 now that it
    // comes first; the kind is given by the caller, not taken from the source.
    part.assign(machine.begin() + 2, machine.end(), 3);
    EXPECT_EQ(3u, part.getKind());
    ExpectElements({{u"a", 0, true}, {u"b", u'\\', false}}, part);
    part.removeLast();
    part.removeLast();
    // One call more than there are elements: removing from an empty URL does nothing.
    part.removeLast();
    EXPECT_EQ(0u, part.getElementCount());

    WendoURL::Element e(u'\\', Wide(u"x"));
    // Being first only hides the separator. It is kept inside the element and comes back when the
    // mark is taken away.
    e.setFirst(true);
    EXPECT_EQ(0, e.getSeparator());
    e.setFirst(false);
    EXPECT_EQ(u'\\', e.getSeparator());
    // An element built from a separator alone is a parent; giving it a name later turns it into a
    // named one.
    WendoURL::Element parent(u'.');
    EXPECT_TRUE(parent.isParent());
    EXPECT_FALSE(parent.isFirst());
    parent.setName(Wide(u"named"));
    EXPECT_FALSE(parent.isParent());
    EXPECT_EQ(u"named", Std(parent.getName()));

    // setKind accepts a value outside 1 to 4, and toString then answers with a text that begins
    // with ERROR instead of throwing. Zero is refused, as the error test shows.
    url.setKind(7);
    EXPECT_EQ(u"ERROR", Std(url.toString()).substr(0, 5));
}

// Each refusal with its exception, source and line; what the object holds afterwards.
TEST(WendoURL, Errors) {
    struct Case {
        const char* name;
        std::function<void()> call;
        // The reported line is compared exactly, so when the line an exception carries changes,
        // the number in the table has to follow.
        std::uint32_t line;
        const char* what;
    };
    // Captured by reference and shared by the rows, so a call that changed it would upset the
    // check after its own row and those after it.
    WendoURL url(u"\\\\PC1\\Main");
    // The message carries the offending text where there is one, and otherwise only the name of
    // the error. appendElement refuses separator 0 behind existing elements, unlike append, which
    // takes it as a backslash. The text a\'' passes the grammar and fails only when the element
    // with the empty name is built.
    const Case cases[] = {
        {"parent with a bad separator", [] { WendoURL::Element e(u'x'); }, 661, "SyntaxError: x"},
        {"named with a bad separator", [] { WendoURL::Element e(u'/', Wide(u"a")); }, 647, "SyntaxError: /"},
        {"empty name", [] { WendoURL::Element e(0, WideString()); }, 650, "SyntaxError"},
        {"name of a parent", [] { WendoURL::Element(u'\\').getName(); }, 691, "SyntaxError"},
        {"empty new name", [] { WendoURL::Element(0, Wide(u"a")).setName(WideString()); }, 700,
         "SyntaxError"},
        {"appended parent", [&] { url.appendElement(WendoURL::Element(u'\\')); }, 394, "SyntaxError"},
        {"appended without separator", [&] { url.appendElement(WendoURL::Element(0, Wide(u"b"))); }, 397,
         "SyntaxError"},
        {"invalid text", [&] { url.parse(u"\\\\\\x"); }, 149, "SyntaxError: \\\\\\x"},
        {"empty quoted name", [&] { url.parse(u"a\\''"); }, 650, "SyntaxError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const zu::vor::exception::SyntaxError& e) {
            EXPECT_STREQ("zu/vor/WendoURL", e.file);
            EXPECT_EQ(c.line, e.line);
            EXPECT_STREQ(c.what, e.what());
        }
        // A refused call leaves the URL as it was. For a\'' this means that the element a, read
        // before the failure, must not show up in it.
        EXPECT_EQ(u"\\\\PC1\\Main", Std(url.toString()));
    }
    // Stands apart from the table because this refusal has another exception type, which the
    // handler in the loop would not catch.
    try {
        url.setKind(0);
        ADD_FAILURE() << "no exception";
    } catch (const zu::vor::exception::InvalidArgument& e) {
        EXPECT_STREQ("zu/vor/WendoURL", e.file);
        EXPECT_EQ(513u, e.line);
    }
    EXPECT_EQ(1u, url.getKind());
    // The URL still holds two elements, PC1 and Main, so 2 is the first index out of range.
    EXPECT_THROW(url[2], zu::vor::exception::OutOfRange);
    EXPECT_THROW(WendoURL(u"'abc"), zu::vor::exception::SyntaxError);
}

TEST(WendoURL, Equality) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    };
    // Equality looks at the kind and the names, ignoring letter case, quotes and which separator
    // stands between names, so a.b.c equals a\b\c. \\.\a and \\a hold the same single element and
    // differ in kind alone. A parent is not equal to an element named with two dots in quotes.
    const Case cases[] = {
        {u"\\\\pc1\\MAIN\\a.b", u"\\\\PC1\\Main\\A.B", true},
        {u"a.b.c", u"a\\b\\c", true},
        {u"'x'", u"x", true},
        {u"\\a", u"a", false},
        {u"\\\\.\\a", u"\\\\a", false},
        {u"a", u"a\\b", false},
        {u"..\\a", u"'..'\\a", false},
        {u"\\..\\a", u"\\..\\a", true},
        {u"\\\\PC1\\Main", u"\\\\PC2\\Main", false},
        {u"", u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.a) + " vs " + Show(c.b));
        EXPECT_EQ(c.equal, WendoURL(c.a) == WendoURL(c.b));
        EXPECT_EQ(c.equal, WendoURL(c.b) == WendoURL(c.a));
    }
    // The two differ in kind and in number of elements, so a swap that forgot either would show in
    // the written text.
    WendoURL a(u"x\\y");
    WendoURL b(u"\\\\PC1");
    a.swap(b);
    EXPECT_EQ(u"\\\\PC1", Std(a.toString()));
    EXPECT_EQ(u"x\\y", Std(b.toString()));
    a = b;
    EXPECT_TRUE(a == b);
}

TEST(WendoURL, QuotingHelpers) {
    // Apostrophes inside the name are doubled in both calls; the flag decides only whether outer
    // quotes are added.
    EXPECT_EQ(u"'it''s'", Std(WendoURL::quoteName(Wide(u"it's"), true)));
    EXPECT_EQ(u"it''s", Std(WendoURL::quoteName(Wide(u"it's"), false)));
    EXPECT_EQ(u"", Std(WendoURL::nameToText(WideString(), true)));
    EXPECT_EQ(u"plain", Std(WendoURL::nameToText(Wide(u"plain"), true)));
    // Quotes appear only if the name needs them and the flag is set; plain stays bare, and a.b
    // with false is written as it is.
    EXPECT_EQ(u"'a.b'", Std(WendoURL::nameToText(Wide(u"a.b"), true)));
    EXPECT_EQ(u"a.b", Std(WendoURL::nameToText(Wide(u"a.b"), false)));
    // The first apostrophe opens a quoted run, the doubled one inside stands for a single
    // apostrophe and the last one closes the run, while x and y outside are kept: the result is
    // xa'by.
    const std::u16string quoted = u"x'a''b'y";
    EXPECT_EQ(u"xa'by", Std(WendoURL::unquoteName(quoted.data(), quoted.data() + quoted.size())));
    EXPECT_EQ(1u, WendoURL::getKindOf(u"\\\\x"));
    EXPECT_EQ(2u, WendoURL::getKindOf(u"\\\\."));
    EXPECT_EQ(3u, WendoURL::getKindOf(u"\\x"));
    EXPECT_EQ(4u, WendoURL::getKindOf(u"x"));
    EXPECT_EQ(4u, WendoURL::getKindOf(nullptr));
    EXPECT_TRUE(WendoURL::isSeparator(u'.'));
    EXPECT_FALSE(WendoURL::isSeparator(u'/'));
    EXPECT_FALSE(WendoURL::isValidName(WideString()));
}

// Random texts over the characters the grammar cares about, without zero units and without two
// apostrophes in a row: parse throws exactly when isValid is false, and what parses reads back
// equal from its own text unless it ends in a parent.
TEST(WendoURL, RandomTexts) {
    // Backslash fills three of the eighteen places and the dot two, so that separators turn up
    // more often than other units.
    const WChar alphabet[] = {u'\\', u'\\', u'\\', u'.',  u'.', u'\'',  u'a',   u'B', u'/',
                              u' ',  13,    10,    u'\t', 0xE9, 0xD800, 0xFFFF, u'x', u'1'};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(20240515u);
    // Counts the rounds that got past parse. Without it the test would also pass if nearly every
    // text were refused and the round trip hardly ran.
    std::uint32_t parsed = 0;
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        const std::size_t length = random() % 13;
        // Loops on the size reached, not on a count of draws, so a skipped apostrophe is drawn
        // again and the text still gets its full length of 0 to 12 units.
        while (text.size() < length) {
            const WChar c = alphabet[random() % (sizeof alphabet / sizeof alphabet[0])];
            // An empty quoted name is valid to the grammar but makes parse throw, as a\'' does in
            // the error test, which would break the rule that the two agree.
            if (c == u'\'' && !text.empty() && text.back() == u'\'') {
                continue;
            }
            text.push_back(c);
        }
        SCOPED_TRACE(Show(text));
        const WideString wide = Wide(text);
        const bool valid = WendoURL::isValid(wide);
        WideString out;
        // The results are not checked; the extractors only have to get through arbitrary text.
        wurlparse::extractMachine(wide.c_str(), out);
        wurlparse::extractProcess(wide.c_str(), out);
        wurlparse::extractPath(wide.c_str(), out);
        WendoURL url;
        bool threw = false;
        try {
            url.parse(wide.c_str());
        } catch (const zu::vor::exception::SyntaxError&) {
            threw = true;
        }
        ASSERT_EQ(!valid, threw);
        if (threw) {
            continue;
        }
        ++parsed;
        EXPECT_EQ(WendoURL::getKindOf(wide.c_str()), url.getKind());
        const std::uint32_t n = url.getElementCount();
        // The count is tested first because n - 1 would wrap around for an empty URL. An empty URL
        // goes on to the round trip.
        if (n != 0 && url[n - 1].isParent()) {
            continue;
        }
        const WideString written = url.toString();
        SCOPED_TRACE(Show(Std(written)));
        // Fatal, because building a URL from a refused text on the next line would throw out of
        // the test.
        ASSERT_TRUE(WendoURL::isValid(written));
        EXPECT_TRUE(WendoURL(written) == url);
    }
    // The alphabet makes valid texts common enough to exercise the round trip.
    EXPECT_GT(parsed, 2000u);
}

} // namespace
