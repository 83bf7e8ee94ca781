/*
 * Runs copy() on real files in a scratch directory, which is emptied before each case. Contents
 * are written and read back in binary, so the comparison covers every byte. The cases are a full
 * copy onto new and existing files, a file copied onto itself, and failures with their errno.
 */
#include "usrFsLib.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class Copy : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("ZU_TEST_TMP");
        // A fatal failure in SetUp keeps the test body from running, and the null pointer never
        // reaches the string below.
        ASSERT_NE(nullptr, tmp);
        dir_ = std::string(tmp) + "/copy";
        // Files left by an earlier case or run could make a missing copy look successful.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    static void write(const std::string& path, const std::string& content) {
        // The temporary stream is closed at the end of this statement, so the content is on file
        // before copy() opens it.
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir_;
};

TEST_F(Copy, CopiesTheWholeFileAndReplacesTheDestination) {
    // More than one read's worth, with every byte value.
    std::string content;
    for (int i = 0; i < 20000; ++i) {
        // The cast keeps the low byte. As 7 is odd, i * 7 runs through all 256 values before it
        // repeats.
        content.push_back(static_cast<char>(i * 7));
    }
    write(path("source"), content);
    ASSERT_EQ(OK, copy(path("source").c_str(), path("new").c_str()));
    EXPECT_EQ(content, read(path("new")));

    // 10000 bytes longer than the source: without truncation the tail of x characters would
    // survive the copy.
    write(path("longer"), std::string(30000, 'x'));
    ASSERT_EQ(OK, copy(path("source").c_str(), path("longer").c_str()));
    EXPECT_EQ(content, read(path("longer")));
    EXPECT_EQ(content, read(path("source")));
}

TEST_F(Copy, AFileCopiedOntoItselfStaysAsItIs) {
    write(path("self"), "keep me");
    // Another spelling of the same file, so comparing the two names as text would miss it.
    // Truncating the destination would then empty the source before it is read.
    const std::string alias = dir_ + "/./self";
    EXPECT_EQ(OK, copy(path("self").c_str(), alias.c_str()));
    EXPECT_EQ("keep me", read(path("self")));
}

TEST_F(Copy, Failures) {
    write(path("source"), "data");
    std::filesystem::create_directories(path("folder"));
    struct {
        std::string from;
        std::string to;
        int error;
    } const cases[] = {
        {path("missing"), path("out"), ENOENT},
        {path("source"), path("no/such/dir"), ENOENT},
        {path("folder"), path("out2"), EISDIR},
    };
    for (const auto& c : cases) {
        errno = 0;
        EXPECT_EQ(ERROR, copy(c.from.c_str(), c.to.c_str())) << c.from << " -> " << c.to;
        EXPECT_EQ(c.error, errno) << c.from << " -> " << c.to;
    }
    errno = 0;
    EXPECT_EQ(ERROR, copy(nullptr, path("out").c_str()));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(ERROR, copy(path("source").c_str(), nullptr));
    // Two of the failing calls named this destination, and neither may leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(path("out")));
}

} // namespace
