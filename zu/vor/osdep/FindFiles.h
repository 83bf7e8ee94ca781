// Listing the entries of a directory whose names match a wildcard pattern.
#pragma once

#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// Whether the whole name matches the whole pattern: "*" any run of characters (the empty one
// too), "?" exactly one character, every other character itself with ASCII letters matched
// without regard to case. No classes, no escape; "." and "/" are ordinary characters.
bool MatchWildcard(const char* pattern, const char* name);

// Flags of FindMatchingFiles.
constexpr std::uint32_t k_FindHidden = 1;          // keep names that begin with "."
constexpr std::uint32_t k_FindDirectoriesOnly = 2; // directories only, each listed with a trailing "/"
constexpr std::uint32_t k_FindSelfAndParent = 8;   // add "<directory>/." and "<directory>/.." at the end

// Replaces result by the full paths ("<directory>/<name>") of the entries of the directory of
// patternPath whose names match its last element, in the order the directory lists them; "."
// and ".." are never among them. The directory is the text before the last "/" or "\" (empty
// when it is the first character: the root), "." when there is neither; a pattern path that
// ends in a separator lists nothing. A directory that cannot be opened gives an empty list when
// noThrow is set and throws PosixError (errno) otherwise.
void FindMatchingFiles(Vector<WideString>& result, const WideString& patternPath, std::uint32_t flags,
                       bool noThrow);

// FindMatchingFiles with names beginning with "." kept, files and directories both, and an
// empty list for a directory that cannot be read.
class FindFiles {
public:
    FindFiles() = default;
    Vector<WideString> find(const WideString& patternPath) const;
};

} // namespace osdep
} // namespace vor
} // namespace zu
