/*
 * Checks how a text is cut into tokens by a set of delimiter characters, in a mode that keeps
 * empty tokens and in one that swallows runs of delimiters. The tokenizer hands out positions, not
 * strings, so Tokens rebuilds each token from the positions before and after a step, and a table
 * compares the resulting lists for both modes. The other tests pin the raw positions and the
 * tokenizer's independence from the strings it was built from.
 */
#include "zu/vor/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zu::vor::NarrowString;
using zu::vor::Tokenizer;

namespace {

// Every token the caller reads, the way the callers read them: from the position before a step
// to the position after it, less the delimiter (keepEmpty) or less the run of delimiters.
std::vector<std::string> Tokens(const char* text, const char* delimiters, bool keepEmpty) {
    const NarrowString s(text);
    Tokenizer<NarrowString> t(s, NarrowString(delimiters), keepEmpty);
    std::vector<std::string> tokens;
    // The guard ends the loop after 100 steps, so a tokenizer that never reports its end fails the
    // comparison instead of hanging.
    for (int guard = 0; t.hasMoreTokens() && guard < 100; ++guard) {
        const std::uint32_t start = t.getPosition();
        t.nextToken();
        std::uint32_t end = t.getPosition();
        if (keepEmpty) {
            // "1..2" gives the positions 0, 2, 3, 5, hence the tokens [0,1), [2,2) and [3,4), the
            // middle one empty.
            end -= 1;
        } else {
            // The size test comes first because the position after the last token may lie past the
            // text, where s[end - 1] must not be read.
            while (end > start &&
                   (end > s.size() || NarrowString(delimiters).find(s[end - 1]) != NarrowString::npos)) {
                --end;
            }
        }
        tokens.emplace_back(s.c_str() + start, end - start);
    }
    return tokens;
}

using List = std::vector<std::string>;

TEST(Tokenizer, TokensOfBothModes) {
    struct Case {
        const char* text;
        const char* delimiters;
        bool keepEmpty;
        List expected;
    } cases[] = {
        {"10.0.0.1", ".", true, {"10", "0", "0", "1"}},
        {"1..2", ".", true, {"1", "", "2"}},
        {"1.2.", ".", true, {"1", "2", ""}},
        {".1", ".", true, {"", "1"}},
        {"", ".", true, {""}},
        {".", ".", true, {"", ""}},
        {"abc", ".", true, {"abc"}},
        {"a;b,c", ",;", true, {"a", "b", "c"}},
        {"a;,b", ",;", true, {"a", "", "b"}},
        {"..a..b..", ".", false, {"a", "b"}},
        {"a", ".", false, {"a"}},
        {"....", ".", false, {}},
        {"", ".", false, {}},
        {"a;b,c", ",;", false, {"a", "b", "c"}},
        {" ;a ,; b", ",; ", false, {"a", "b"}},
        {"abc", "", false, {"abc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Tokens(c.text, c.delimiters, c.keepEmpty))
            << "\"" << c.text << "\" by \"" << c.delimiters << "\"" << (c.keepEmpty ? " keeping empty" : "");
    }
}

TEST(Tokenizer, PositionsAroundTheLastToken) {
    Tokenizer<NarrowString> keep(NarrowString("ab.c"), NarrowString("."), true);
    EXPECT_EQ(0u, keep.getPosition());
    keep.nextToken();
    EXPECT_EQ(3u, keep.getPosition());
    keep.nextToken();
    EXPECT_EQ(5u, keep.getPosition()); // textLength + 1
    EXPECT_FALSE(keep.hasMoreTokens());

    Tokenizer<NarrowString> skip(NarrowString("..ab..c"), NarrowString("."), false);
    EXPECT_EQ(2u, skip.getPosition()); // leading delimiters skipped at construction
    skip.nextToken();
    EXPECT_EQ(6u, skip.getPosition());
    EXPECT_TRUE(skip.hasMoreTokens());
    skip.nextToken();
    EXPECT_FALSE(skip.hasMoreTokens());
}

TEST(Tokenizer, KeepsItsOwnCopyOfTheTexts) {
    NarrowString text("a.b");
    NarrowString delimiters(".");
    Tokenizer<NarrowString> t(text, delimiters, true);
    // A tokenizer still looking at the changed strings would find no "a" in the text and run to
    // its end instead of stopping at 2.
    text = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    delimiters = "a";
    t.nextToken();
    EXPECT_EQ(2u, t.getPosition());
}

} // namespace
