#include "zu/vor/osdep/FindFiles.h"

#include "zu/vor/osdep/OSException.h"

#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using zu::vor::NarrowString;
using zu::vor::Vector;
using zu::vor::WideString;
using zu::vor::osdep::PosixError;
namespace osdep = zu::vor::osdep;
namespace fs = std::filesystem;

namespace {

// The whole name has to match. "*" may stand for nothing, so "zu_kestro_plugin*.out" also takes
// "zu_kestro_plugin.out", while "?" needs exactly one character, so "a?b" refuses both "ab" and
// "axxb".
TEST(MatchWildcard, Patterns) {
    struct {
        const char* pattern;
        const char* name;
        bool match;
    } const cases[] = {
        {"zu_kestro_plugin*.out", "zu_kestro_plugin_zel.out", true},
        {"zu_kestro_plugin*.out", "ZU_KESTRO_PLUGIN_ZEL.OUT", true},
        {"zu_kestro_plugin*.out", "zu_kestro_plugin.out", true},
        {"*.mnd", "tag.mnd", true},
        {"*.mnd", "tag.mnd.bak", false},
        {"*.mnd", ".mnd", true},
        {"*.mnd", "tag.mn", false},
        {"a?b", "axb", true},
        {"a?b", "ab", false},
        {"a?b", "axxb", false},
        {"?", "", false},
        {"*", "", true},
        {"*", "anything.at.all", true},
        {"", "", true},
        {"", "a", false},
        {"a", "", false},
        {"**a**", "xa", true},
        {"*ab", "aab", true}, // the first try of the "*" fails, a later one matches
        {"*a*b", "xaybzb", true},
        {"a*a*a", "aaaa", true},
        {"a*a*a", "aa", false},
        {"*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"[ab]", "a", false}, // no character classes
        {"[ab]", "[AB]", true},
        {"a.b", "aXb", false},
        {"*/x", "dir/X", true},
        {"\\*", "\\anything", true}, // no escape character
        {"\xE9*", "\xE9t\xE9", true},
        {"\xC9", "\xE9", false}, // only ASCII letters fold
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.match, osdep::MatchWildcard(c.pattern, c.name)) << c.pattern << " / " << c.name;
    }
}

// A directory is read in no fixed order, hence the sort. It compares bytes, so "." comes before
// the letters and expected lists must start with the hidden names.
std::vector<std::string> Sorted(const Vector<WideString>& paths) {
    std::vector<std::string> out;
    for (const WideString& p : paths) {
        out.emplace_back(NarrowString(p).c_str());
    }
    std::sort(out.begin(), out.end());
    return out;
}

using Names = std::vector<std::string>;

// A directory /find with two files, a hidden file, a hidden and a plain directory.
class FindFiles : public ::testing::Test {
protected:
    // The tree outlives each test, so it is removed first. The directories must exist before the
    // files, because an ofstream creates no directory.
    void SetUp() override {
        fs::remove_all(host("/find"));
        fs::create_directories(host("/find/sub"));
        fs::create_directories(host("/find/.hiddendir"));
        for (const char* f : {"/find/a.txt", "/find/b.out", "/find/.hidden"}) {
            std::ofstream(host(f)) << "x";
        }
    }
    static std::string host(const char* controllerPath) { return zuRtHostPath(controllerPath); }
};

TEST_F(FindFiles, FindListsHiddenNamesButNeverTheDirectoryItself) {
    const osdep::FindFiles finder;
    EXPECT_EQ((Names{"/find/.hidden", "/find/.hiddendir", "/find/a.txt", "/find/b.out", "/find/sub"}),
              Sorted(finder.find(u"/find/*")));
    // Case is ignored in the match, but the result carries the name as it is on disk.
    EXPECT_EQ((Names{"/find/a.txt"}), Sorted(finder.find(u"/find/A.TXT")));
    // "?" takes one character and a dot must follow: "a.txt" and "b.out" fit, ".hidden" has "h" in
    // second place and "sub" has no dot.
    EXPECT_EQ((Names{"/find/a.txt", "/find/b.out"}), Sorted(finder.find(u"/find/?.*")));
    EXPECT_EQ(Names{}, Sorted(finder.find(u"/find/*.mnd")));
    // "\" separates too.
    EXPECT_EQ((Names{"/find/b.out"}), Sorted(finder.find(u"/find\\*.out")));
}

TEST_F(FindFiles, WhatListsNothing) {
    const osdep::FindFiles finder;
    // The first two patterns end in a separator and so leave no name to match. The other two name
    // a directory that is missing and one that is a plain file.
    for (const char16_t* pattern : {u"/find/", u"/find\\", u"/missing/*", u"/find/a.txt/*"}) {
        EXPECT_EQ(0u, finder.find(pattern).size()) << NarrowString(pattern).c_str();
    }
    // Without noThrow a directory that cannot be opened throws; a trailing separator does not.
    Vector<WideString> result;
    // The old entry shows that the list is emptied even when the call throws.
    result.push_back(WideString(u"stale"));
    try {
        osdep::FindMatchingFiles(result, u"/missing/*", 0, false);
        ADD_FAILURE() << "no throw";
    } catch (const PosixError& e) {
        EXPECT_STREQ("zu/vor/osdep/FindFiles", e.file);
        EXPECT_EQ(288u, e.line);
        EXPECT_EQ(ENOENT, e.whatcode());
    }
    EXPECT_EQ(0u, result.size());
    osdep::FindMatchingFiles(result, u"/missing/", 0, false);
    EXPECT_EQ(0u, result.size());
}

TEST_F(FindFiles, Flags) {
    Vector<WideString> result;
    // Unlike find(), a call with flags 0 leaves hidden names out. The list is reused below, as
    // each call replaces its content.
    osdep::FindMatchingFiles(result, u"/find/*", 0, false);
    EXPECT_EQ((Names{"/find/a.txt", "/find/b.out", "/find/sub"}), Sorted(result));

    // A directories-only search ends each path with a separator.
    osdep::FindMatchingFiles(result, u"/find/*", osdep::k_FindDirectoriesOnly, false);
    EXPECT_EQ((Names{"/find/sub/"}), Sorted(result));
    osdep::FindMatchingFiles(result, u"/find/*", osdep::k_FindDirectoriesOnly | osdep::k_FindHidden, false);
    EXPECT_EQ((Names{"/find/.hiddendir/", "/find/sub/"}), Sorted(result));

    // The directory itself and its parent come last, whatever matched.
    osdep::FindMatchingFiles(result, u"/find/*.txt", osdep::k_FindSelfAndParent, false);
    // The order counts here, so the list is not sorted; the size is asserted because the indexing
    // below relies on it.
    ASSERT_EQ(3u, result.size());
    EXPECT_STREQ("/find/a.txt", NarrowString(result[0]).c_str());
    EXPECT_STREQ("/find/.", NarrowString(result[1]).c_str());
    EXPECT_STREQ("/find/..", NarrowString(result[2]).c_str());
}

TEST_F(FindFiles, TheRootAndTheCurrentDirectory) {
    // This file lies outside /find, so SetUp does not remove it. Its unusual extension keeps other
    // entries of the root out of the result.
    std::ofstream(host("/rootfile.rootonly")) << "x";
    const osdep::FindFiles finder;
    EXPECT_EQ((Names{"/rootfile.rootonly"}), Sorted(finder.find(u"/*.rootonly")));

    // Without a separator the directory is ".", the current one; the paths stay relative, so a
    // directories-only search finds nothing there.
    char saved[4096];
    // The current directory belongs to the whole process, so it is saved here and restored before
    // the results are compared.
    ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
    ASSERT_EQ(0, chdir(host("/find").c_str()));
    const Names here = Sorted(finder.find(u"*.txt"));
    Vector<WideString> directories;
    osdep::FindMatchingFiles(directories, u"*", osdep::k_FindDirectoriesOnly, false);
    ASSERT_EQ(0, chdir(saved));
    EXPECT_EQ((Names{"./a.txt"}), here);
    EXPECT_EQ(0u, directories.size());
}

} // namespace
