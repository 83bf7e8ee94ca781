#include "zu/vor/osdep/FileSystem.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/osdep/OSException.h"

#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using zu::vor::NarrowString;
using zu::vor::WChar;
using zu::vor::WideString;
using zu::vor::exception::AccessDenied;
using zu::vor::exception::FileAlreadyExists;
using zu::vor::exception::InvalidArgument;
using zu::vor::exception::ObjectAlreadyExists;
using zu::vor::osdep::PosixError;
namespace osdep = zu::vor::osdep;
namespace fs = std::filesystem;

namespace {

const char* const kPath = "zu/vor/osdep/path";

// Every case works below the controller folder /fs, which is emptied first. Names never differ
// only in case: the controller's file system would take them for one file.
class FileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(host("/fs"));
        fs::create_directories(host("/fs"));
    }
    static std::string host(const char* controllerPath) { return zuRtHostPath(controllerPath); }
    static void write(const char* controllerPath, const std::string& content) {
        std::ofstream(host(controllerPath), std::ios::binary) << content;
    }
    static std::string read(const char* controllerPath) {
        std::ifstream in(host(controllerPath), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const char* controllerPath) { return fs::exists(host(controllerPath)); }
};

// Runs f and checks that it throws E from the path functions' source at that line.
template <typename E>
void ExpectThrowAt(std::uint32_t line, const std::function<void()>& f, const char* what) {
    try {
        f();
        ADD_FAILURE() << what << ": no throw";
    } catch (const E& e) {
        EXPECT_STREQ(kPath, e.file) << what;
        EXPECT_EQ(line, e.line) << what;
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": " << e.what();
    }
}

TEST_F(FileSystem, FileExistsAndIsDirectory) {
    write("/fs/file", "x");
    EXPECT_TRUE(osdep::FileExists(u"/fs/file"));
    EXPECT_FALSE(osdep::FileExists(u"/fs"));
    EXPECT_FALSE(osdep::FileExists(u"/fs/missing"));
    EXPECT_TRUE(osdep::IsDirectory(u"/fs"));
    EXPECT_TRUE(osdep::IsDirectory(u"/fs/"));
    EXPECT_FALSE(osdep::IsDirectory(u"/fs/file"));
    EXPECT_FALSE(osdep::IsDirectory(u"/fs/missing"));
    // A relative path is refused by one and simply false for the other.
    ExpectThrowAt<InvalidArgument>(
        1079, [] { osdep::FileExists(u"fs/file"); }, "FileExists");
    EXPECT_FALSE(osdep::IsDirectory(u"."));
    EXPECT_FALSE(osdep::IsDirectory(nullptr));
}

TEST_F(FileSystem, DeleteFile) {
    write("/fs/file", "x");
    osdep::DeleteFile(WideString(u"/fs/file"));
    EXPECT_FALSE(exists("/fs/file"));
    write("/fs/other", "x");
    osdep::DeleteFile(u"/fs/other");
    EXPECT_FALSE(exists("/fs/other"));

    try {
        osdep::DeleteFile(u"/fs/file");
        ADD_FAILURE() << "no throw";
    } catch (const PosixError& e) {
        EXPECT_STREQ(kPath, e.file);
        EXPECT_EQ(1149u, e.line);
        EXPECT_EQ(ENOENT, e.whatcode());
        EXPECT_EQ(7, e.getErrorCode());
    }
    ExpectThrowAt<InvalidArgument>(
        1136, [] { osdep::DeleteFile(u"file"); }, "relative");
    ExpectThrowAt<InvalidArgument>(
        1136, [] { osdep::DeleteFile(WideString(u"d:file")); }, "device, relative");
}

TEST_F(FileSystem, CopyFile) {
    write("/fs/source", "source");
    osdep::CopyFile(u"/fs/source", u"/fs/copy", false);
    EXPECT_EQ("source", read("/fs/copy"));

    // An existing destination needs overwrite, and stays as it was without.
    write("/fs/copy", "older");
    ExpectThrowAt<FileAlreadyExists>(
        1180, [] { osdep::CopyFile(u"/fs/source", u"/fs/copy", false); }, "no overwrite");
    EXPECT_EQ("older", read("/fs/copy"));
    osdep::CopyFile(u"/fs/source", u"/fs/copy", true);
    EXPECT_EQ("source", read("/fs/copy"));

    // The same file: refused without overwrite, nothing done with it, in any letter case.
    ExpectThrowAt<FileAlreadyExists>(
        1180, [] { osdep::CopyFile(u"/fs/source", u"/fs/source", false); }, "same file");
    osdep::CopyFile(u"/fs/source", u"/fs/source", true);
    osdep::CopyFile(u"/fs/source", u"/FS/SOURCE", true);
    EXPECT_EQ("source", read("/fs/source"));

    ExpectThrowAt<InvalidArgument>(
        1177, [] { osdep::CopyFile(u"fs/source", u"/fs/x", true); }, "relative source");
    ExpectThrowAt<InvalidArgument>(
        1177, [] { osdep::CopyFile(u"/fs/source", u"x", true); }, "relative destination");
    try {
        osdep::CopyFile(u"/fs/missing", u"/fs/x", false);
        ADD_FAILURE() << "no throw";
    } catch (const PosixError& e) {
        EXPECT_EQ(1196u, e.line);
        EXPECT_EQ(ENOENT, e.whatcode());
    }
}

TEST_F(FileSystem, MoveFile) {
    write("/fs/a", "moved");
    osdep::MoveFile(u"/fs/a", u"/fs/b");
    EXPECT_FALSE(exists("/fs/a"));
    EXPECT_EQ("moved", read("/fs/b"));

    // Onto an existing file, which is replaced.
    write("/fs/c", "replaced");
    osdep::MoveFile(u"/fs/b", u"/fs/c");
    EXPECT_FALSE(exists("/fs/b"));
    EXPECT_EQ("moved", read("/fs/c"));
}

TEST_F(FileSystem, MoveFileOntoTheSameFileKeepsIt) {
    write("/fs/same", "kept");
    for (const WChar* destination : {u"/fs/same", u"/FS/Same", u"/fs/./same", u"/fs//same"}) {
        osdep::MoveFile(u"/fs/same", destination);
        EXPECT_EQ("kept", read("/fs/same")) << NarrowString(destination).c_str();
    }
}

TEST_F(FileSystem, MoveFileFailures) {
    write("/fs/target", "target");
    // A relative source is refused before the destination is touched.
    ExpectThrowAt<InvalidArgument>(
        1177, [] { osdep::MoveFile(u"fs/source", u"/fs/target"); }, "relative source");
    EXPECT_EQ("target", read("/fs/target"));
    ExpectThrowAt<InvalidArgument>(
        1079, [] { osdep::MoveFile(u"/fs/target", u"target"); }, "relative destination");
    EXPECT_EQ("target", read("/fs/target"));
    // A missing source: the copy fails.
    try {
        osdep::MoveFile(u"/fs/missing", u"/fs/elsewhere");
        ADD_FAILURE() << "no throw";
    } catch (const PosixError& e) {
        EXPECT_EQ(1196u, e.line);
    }
    EXPECT_FALSE(exists("/fs/elsewhere"));
    // ... and an existing destination survives it.
    EXPECT_THROW(osdep::MoveFile(u"/fs/missing", u"/fs/target"), PosixError);
    EXPECT_EQ("target", read("/fs/target"));
}

TEST_F(FileSystem, CreateDirectory) {
    EXPECT_EQ(0, osdep::TryCreateDirectory(u"/fs/try"));
    EXPECT_NE(0, osdep::TryCreateDirectory(u"/fs/try"));
    osdep::CreateDirectory(u"/fs/made", 0, nullptr);
    EXPECT_TRUE(fs::is_directory(host("/fs/made")));

    write("/fs/file", "x");
    ExpectThrowAt<ObjectAlreadyExists>(
        605, [] { osdep::CreateDirectory(u"/fs/made"); }, "existing directory");
    ExpectThrowAt<ObjectAlreadyExists>(
        605, [] { osdep::CreateDirectory(u"/fs/file"); }, "existing file");
    // Any other failure (here: a file where a directory should be) is told the same way.
    ExpectThrowAt<ObjectAlreadyExists>(
        611, [] { osdep::CreateDirectory(u"/fs/file/sub"); }, "not a directory");
    try {
        osdep::CreateDirectory(u"/fs/no/sub");
        ADD_FAILURE() << "no throw";
    } catch (const AccessDenied& e) {
        EXPECT_STREQ(kPath, e.file);
        EXPECT_EQ(607u, e.line);
        EXPECT_STREQ("Access denied: /fs/no/sub", e.what());
    }
    EXPECT_FALSE(exists("/fs/no"));
}

TEST_F(FileSystem, CreateDirectoryChain) {
    // The last element is a file name and is not made.
    osdep::CreateDirectoryChain(u"/fs/a/b/c.txt");
    EXPECT_TRUE(fs::is_directory(host("/fs/a/b")));
    EXPECT_FALSE(exists("/fs/a/b/c.txt"));
    // A path ending in "/" has every element made; existing ones are passed by.
    osdep::CreateDirectoryChain(u"/fs/a/b/d/e/");
    EXPECT_TRUE(fs::is_directory(host("/fs/a/b/d/e")));
    osdep::CreateDirectoryChain(u"/fs/a/b/d/e/");
    osdep::CreateDirectoryChain(u"/file-in-the-root");

    ExpectThrowAt<InvalidArgument>(
        725, [] { osdep::CreateDirectoryChain(u"fs/a/b"); }, "relative");
    ExpectThrowAt<InvalidArgument>(
        728, [] { osdep::CreateDirectoryChain(nullptr); }, "null");

    // It stops at the first directory it cannot make (a name too long for the file system)
    // and keeps what it made.
    const WideString tooLong = WideString(u"/fs/new/") + WideString(300, u'n') + WideString(u"/deeper/file");
    ExpectThrowAt<ObjectAlreadyExists>(
        611, [&] { osdep::CreateDirectoryChain(tooLong.c_str()); }, "made up to a failure");
    EXPECT_TRUE(fs::is_directory(host("/fs/new")));
    EXPECT_TRUE(fs::is_empty(host("/fs/new")));
    write("/fs/blocker", "x");
    ExpectThrowAt<ObjectAlreadyExists>(
        605, [] { osdep::CreateDirectoryChain(u"/fs/blocker/x/y"); }, "a file on the way");
    EXPECT_FALSE(exists("/fs/blocker/x"));
}

TEST_F(FileSystem, RemoveDirectory) {
    fs::create_directories(host("/fs/empty"));
    fs::create_directories(host("/fs/full/inner"));
    osdep::RemoveDirectory(u"/fs/empty");
    EXPECT_FALSE(exists("/fs/empty"));
    EXPECT_NE(0, osdep::TryRemoveDirectory(u"/fs/empty"));
    for (const WChar* path : {u"/fs/full", u"/fs/empty"}) {
        try {
            osdep::RemoveDirectory(path);
            ADD_FAILURE() << "no throw";
        } catch (const AccessDenied& e) {
            EXPECT_EQ(632u, e.line);
            EXPECT_EQ("Access denied: " + std::string(NarrowString(path).c_str()), e.what());
        }
    }
    EXPECT_TRUE(exists("/fs/full/inner"));
    EXPECT_EQ(0, osdep::TryRemoveDirectory(u"/fs/full/inner"));

    // The narrow wrappers take controller paths too.
    EXPECT_EQ(0, osdep::Mkdir("/fs/narrow"));
    EXPECT_TRUE(fs::is_directory(host("/fs/narrow")));
    EXPECT_EQ(0, osdep::Rmdir("/fs/narrow"));
    EXPECT_FALSE(exists("/fs/narrow"));
}

} // namespace
