#include "zu/vor/osdep/FileSystem.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/osdep/OSException.h"
#include "zu/vor/osdep/Path.h"

#include "usrFsLib.h"
#include "zuRtFs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zu {
namespace vor {
namespace osdep {

namespace {

constexpr const char* k_SourceFile = "zu/vor/osdep/path";
constexpr std::uint32_t k_DirectoryExistsLine = 605;
constexpr std::uint32_t k_NoParentLine = 607;
constexpr std::uint32_t k_CreateFailedLine = 611;
constexpr std::uint32_t k_RemoveFailedLine = 632;
constexpr std::uint32_t k_ChainRelativeLine = 725;
constexpr std::uint32_t k_ChainNullLine = 728;
constexpr std::uint32_t k_ChainEmptyLine = 752;
constexpr std::uint32_t k_FileExistsRelativeLine = 1079;
constexpr std::uint32_t k_DeleteRelativeLine = 1136;
constexpr std::uint32_t k_DeleteFailedLine = 1149;
constexpr std::uint32_t k_CopyRelativeLine = 1177;
constexpr std::uint32_t k_CopyExistsLine = 1180;
constexpr std::uint32_t k_CopyFailedLine = 1196;

constexpr unsigned k_TypeMask = 0xF000;
constexpr unsigned k_RegularFile = 0x8000;
constexpr unsigned k_Directory = 0x4000;

// The host path that a system call gets for a wide controller path.
std::string HostPath(const WChar* path) {
    return zuRtHostPath(NarrowString(path).c_str());
}

bool HasType(const WChar* path, unsigned fileType) {
    struct stat st;
    return ::stat(HostPath(path).c_str(), &st) == 0 &&
           (static_cast<unsigned>(st.st_mode) & k_TypeMask) == fileType;
}

// Two names of one file: the same path in any letter case (the controller's rule), or two
// paths that the file system resolves to the same file.
bool SameFile(const WideString& a, const WideString& b) {
    if (a.equalsNoCase(b)) {
        return true;
    }
    struct stat first;
    struct stat second;
    return ::stat(HostPath(a.c_str()).c_str(), &first) == 0 &&
           ::stat(HostPath(b.c_str()).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

bool FileExists(const WideString& path) {
    if (!IsAbsolutePath(path)) {
        throw exception::InvalidArgument(k_SourceFile, k_FileExistsRelativeLine);
    }
    return HasType(path.c_str(), k_RegularFile);
}

bool IsDirectory(const WChar* path) {
    return IsAbsolutePath(path) && HasType(path, k_Directory);
}

void DeleteFile(const WChar* path) {
    if (!IsAbsolutePath(path)) {
        throw exception::InvalidArgument(k_SourceFile, k_DeleteRelativeLine);
    }
    if (::unlink(HostPath(path).c_str()) != 0) {
        throw PosixError(k_SourceFile, k_DeleteFailedLine);
    }
}

void DeleteFile(const WideString& path) {
    DeleteFile(path.c_str());
}

void CopyFile(const WideString& source, const WideString& destination, bool overwrite) {
    if (!IsAbsolutePath(source) || !IsAbsolutePath(destination)) {
        throw exception::InvalidArgument(k_SourceFile, k_CopyRelativeLine);
    }
    if (FileExists(destination) && !overwrite) {
        throw exception::FileAlreadyExists(k_SourceFile, k_CopyExistsLine);
    }
    // File names are not case-sensitive on the controller.
    if (source.equalsNoCase(destination)) {
        return;
    }
    if (copy(HostPath(source.c_str()).c_str(), HostPath(destination.c_str()).c_str()) != OK) {
        throw PosixError(k_SourceFile, k_CopyFailedLine);
    }
}

void MoveFile(const WideString& source, const WideString& destination) {
    // The destination's test comes first: it refuses a relative destination with its own line.
    static_cast<void>(FileExists(destination));
    // Refused before anything is touched.
    if (!IsAbsolutePath(source)) {
        throw exception::InvalidArgument(k_SourceFile, k_CopyRelativeLine);
    }
    // Deleting the destination would delete the source.
    if (SameFile(source, destination)) {
        return;
    }
    // The copy replaces an existing destination; deleting it first would lose it when the copy
    // then fails (a missing or unreadable source).
    CopyFile(source, destination, true);
    DeleteFile(source);
}

std::int32_t Mkdir(const char* path) {
    return ::mkdir(zuRtHostPath(path).c_str(), 0777);
}

std::int32_t Rmdir(const char* path) {
    return ::rmdir(zuRtHostPath(path).c_str());
}

std::int32_t TryCreateDirectory(const WChar* path, std::uint32_t /*mode*/, const void* /*attributes*/) {
    return Mkdir(NarrowString(path).c_str());
}

void CreateDirectory(const WChar* path, std::uint32_t mode, const void* attributes) {
    if (TryCreateDirectory(path, mode, attributes) == 0) {
        return;
    }
    const int error = errno;
    if (error == EEXIST) {
        throw exception::ObjectAlreadyExists(k_SourceFile, k_DirectoryExistsLine);
    }
    if (error == ENOENT) {
        throw exception::AccessDenied(NarrowString(path), k_SourceFile, k_NoParentLine);
    }
    throw exception::ObjectAlreadyExists(k_SourceFile, k_CreateFailedLine);
}

void CreateDirectoryChain(const WChar* path, std::uint32_t mode, const void* attributes) {
    if (path == nullptr) {
        throw exception::InvalidArgument(k_SourceFile, k_ChainNullLine);
    }
    if (!IsAbsolutePath(path)) {
        throw exception::InvalidArgument(k_SourceFile, k_ChainRelativeLine);
    }
    WideString directories(path);
    const std::uint32_t last = directories.rfind(u'/');
    directories = last == WideString::npos ? WideString() : directories.substr(0, last + 1);
    if (directories.empty()) {
        throw exception::InvalidArgument(k_SourceFile, k_ChainEmptyLine);
    }
    // The root, before the first "/", is never made: it is empty or a device name.
    const std::uint32_t first = directories.find(u'/');
    for (std::uint32_t slash = directories.find(u'/', first + 1); slash != WideString::npos;
         slash = directories.find(u'/', slash + 1)) {
        const WideString prefix = directories.substr(0, slash);
        if (!IsDirectory(prefix.c_str())) {
            CreateDirectory(prefix.c_str(), mode, attributes);
        }
    }
    if (!IsDirectory(directories.c_str())) {
        CreateDirectory(directories.c_str(), mode, attributes);
    }
}

std::int32_t TryRemoveDirectory(const WChar* path) {
    return Rmdir(NarrowString(path).c_str());
}

void RemoveDirectory(const WChar* path) {
    if (TryRemoveDirectory(path) != 0) {
        throw exception::AccessDenied(NarrowString(path), k_SourceFile, k_RemoveFailedLine);
    }
}

} // namespace osdep
} // namespace vor
} // namespace zu
