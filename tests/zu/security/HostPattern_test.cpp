/*
 * Checks how host patterns are classified and matched against addresses and names. One table asks
 * four questions of the same text, since a text may contain a wildcard and still be no valid
 * pattern of either kind. The other pairs a pattern with a subject and picks the address or the
 * name matcher by a flag.
 */
#include "zu/security/HostPattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using zu::vor::WideString;
namespace sec = zu::security;

namespace {

TEST(HostPattern, Kinds) {
    struct Case {
        const char16_t* text;
        bool wildcard, address, name;
        std::uint32_t specificity;
    };
    // An address pattern is "*" alone or one to three numbers up to 255, each with its dot, before
    // a final star. A name pattern is "*" alone or a star followed by non-empty labels.
    // Specificity equals the number of dots in every row, valid pattern or not, so "10..*" gives
    // 2.
    const Case cases[] = {
        {u"*", true, true, true, 0},
        {u"10.*", true, true, false, 1},
        {u"10.1.*", true, true, false, 2},
        {u"10.1.2.*", true, true, false, 3},
        {u"0.*", true, true, false, 1},
        {u"10.1.2.3.*", true, false, false, 4},
        {u"1000.*", true, false, false, 1},
        {u"256.*", true, false, false, 1},
        {u"255.*", true, true, false, 1},
        {u"10.*.1", true, false, false, 2},
        {u"10..*", true, false, false, 2},
        {u"10.1", false, false, false, 1},
        {u"*.", true, false, false, 1},
        {u"*.a.b", true, false, true, 2},
        {u"*.b", true, false, true, 1},
        {u"*..a", true, false, false, 2},
        {u"*.a.", true, false, false, 2},
        {u"*.a*", true, false, false, 1},
        {u"*.a b", true, false, false, 1},
        {u"*.a/b", true, false, false, 1},
        {u"a*", true, false, false, 0},
        {u"**", true, false, false, 0},
        {u"plc7.plant.example", false, false, false, 2},
        {u"", false, false, false, 0},
    };
    for (const Case& c : cases) {
        const WideString text(c.text);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        EXPECT_EQ(c.wildcard, sec::containsWildcard(text));
        EXPECT_EQ(c.address, sec::isAddressPattern(text));
        EXPECT_EQ(c.name, sec::isNamePattern(text));
        EXPECT_EQ(c.specificity, sec::patternSpecificity(text));
    }
}

TEST(HostPattern, Matching) {
    struct Case {
        const char16_t* pattern;
        const char16_t* subject;
        bool address; // matchesAddressPattern, else matchesNamePattern
        bool matches;
    };
    const Case cases[] = {
        {u"*", u"10.1.2.3", true, true},
        {u"10.1.*", u"10.1.2.3", true, true},
        {u"10.1.*", u"110.1.2.3", true, false},
        {u"10.1.*", u"10.10.2.3", true, false},
        {u"10.1.2.*", u"10.1.2.3", true, true},
        {u"10.1.2.*", u"10.1.2", true, false},
        {u"*", u"any.host", false, true},
        {u"*.b.c", u"a.b.c", false, true},
        {u"*.b.c", u"a.b.c.b.c", false, true},
        {u"*.b.c", u"a.b.cd", false, false},
        {u"*.b.c", u"b.c", false, false},
        // Callers pick the case of their own reverse names: a pattern covers every case.
        {u"*.b.c", u"A.B.C", false, true},
        {u"*.B.C", u"a.b.c", false, true},
    };
    for (const Case& c : cases) {
        const WideString pattern(c.pattern);
        const WideString subject(c.subject);
        SCOPED_TRACE(std::string(pattern.begin(), pattern.end()) + " / " +
                     std::string(subject.begin(), subject.end()));
        EXPECT_EQ(c.matches, c.address ? sec::matchesAddressPattern(pattern, subject)
                                       : sec::matchesNamePattern(pattern, subject));
    }
}

} // namespace
