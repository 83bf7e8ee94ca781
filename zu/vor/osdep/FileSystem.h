// Files and directories of the controller's file system. Paths are wide controller paths;
// each system call gets the path as narrow text (the default locale's conversion).
//
// Names are compared without regard to ASCII case, as the controller's file system does: two
// paths that differ only in case count as the same file.
#pragma once

#include "zu/vor/StringBase.h"
#include "zu/vor/WChar.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// True for an existing regular file. A relative path throws InvalidArgument.
bool FileExists(const WideString& path);

// True for an existing directory; false for a relative path.
bool IsDirectory(const WChar* path);

// Deletes a file. A relative path throws InvalidArgument; a failure PosixError (errno).
void DeleteFile(const WideString& path);
void DeleteFile(const WChar* path);

// Copies a file. Either path relative: InvalidArgument. An existing destination file without
// overwrite: FileAlreadyExists, and the destination stays as it was. The same path (in any
// letter case) otherwise does nothing. A failed copy: PosixError (errno).
void CopyFile(const WideString& source, const WideString& destination, bool overwrite);

// A copy onto the destination (an existing destination file is replaced), then the source is
// deleted. Onto the same file it does nothing. Failures as CopyFile and DeleteFile; the source
// may stay when the copy or the delete fails.
void MoveFile(const WideString& source, const WideString& destination);

// The directory functions take two further arguments, which are passed on and have no effect
// on this target.

// mkdir of the path; its status (0 success).
std::int32_t TryCreateDirectory(const WChar* path, std::uint32_t mode = 0, const void* attributes = nullptr);

// Creates a directory: an existing one throws ObjectAlreadyExists, a missing parent
// AccessDenied ("Access denied: " and the path), any other failure ObjectAlreadyExists.
void CreateDirectory(const WChar* path, std::uint32_t mode = 0, const void* attributes = nullptr);

// Creates every missing directory on the way to a file path: the last element (after the last
// "/") is not created; a path ending in "/" has all its elements created. Null or relative
// throws InvalidArgument; it stops at the first directory it cannot create (CreateDirectory's
// failures) and keeps those it made.
void CreateDirectoryChain(const WChar* path, std::uint32_t mode = 0, const void* attributes = nullptr);

// rmdir of the path; its status (0 success).
std::int32_t TryRemoveDirectory(const WChar* path);

// Removes a directory; a failure throws AccessDenied ("Access denied: " and the path).
void RemoveDirectory(const WChar* path);

// mkdir and rmdir of a narrow controller path; their status (0 success).
std::int32_t Mkdir(const char* path);
std::int32_t Rmdir(const char* path);

} // namespace osdep
} // namespace vor
} // namespace zu
