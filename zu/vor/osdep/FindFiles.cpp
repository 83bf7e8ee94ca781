/*
 * Lists the entries of one directory by wildcard. The pattern path is split at its last separator:
 * the part before it is opened, and each entry's name is matched against the part after it.
 * Matches gather in a local list that is swapped into the caller's at the very end; as the
 * caller's list is emptied first, an exception midway leaves it empty, not half filled.
 */
#include "zu/vor/osdep/FindFiles.h"

#include "zu/vor/osdep/FileSystem.h"
#include "zu/vor/osdep/OSException.h"

#include "zuRtFs.h"

#include <dirent.h>

#include <cstring>

namespace zu {
namespace vor {
namespace osdep {

namespace {

constexpr const char* k_SourceFile = "zu/vor/osdep/FindFiles";
constexpr std::uint32_t k_OpenFailedLine = 288;

bool SameFolded(char a, char b) {
    return stringbase::FoldAscii(stringbase::UnitValue(a)) == stringbase::FoldAscii(stringbase::UnitValue(b));
}

// Closes the directory on every way out.
class OpenDirectory {
public:
    explicit OpenDirectory(const char* hostPath) : m_dir(::opendir(hostPath)) {}
    ~OpenDirectory() {
        // closedir must not be given the null that a failed opendir leaves.
        if (m_dir != nullptr) {
            ::closedir(m_dir);
        }
    }
    // A copy would close the same directory stream twice.
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
    DIR* get() const noexcept { return m_dir; }

private:
    DIR* m_dir;
};

} // namespace

bool MatchWildcard(const char* pattern, const char* name) {
    // At a "*" the rest of the pattern is tried at every later position of the name, first
    // position first. Only the latest "*" needs to be retried: whatever an earlier one would
    // absorb in addition, the latest can absorb as well.
    const char* star = nullptr;
    // Where in the name the latest "*" currently stops absorbing; it has a meaning only while star
    // is set. Pattern "*ab" on "aab": "ab" is tried at 0 and fails at the second "a", resume
    // becomes 1, and "ab" then matches to the end.
    const char* resume = nullptr;
    while (*name != '\0') {
        // Tested before the literal comparison, so that a "*" in the pattern is a wildcard even
        // where the name has a "*" too.
        if (*pattern == '*') {
            while (*pattern == '*') {
                ++pattern;
            }
            star = pattern;
            resume = name;
        } else if (*pattern != '\0' && (*pattern == '?' || SameFolded(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up: stars left over match the empty run ("a*" matches "a"), anything else
    // would still need a character.
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

void FindMatchingFiles(Vector<WideString>& result, const WideString& patternPath, std::uint32_t flags,
                       bool noThrow) {
    result.clear();
    const std::uint32_t slash = patternPath.rfind(u'/');
    const std::uint32_t backslash = patternPath.rfind(u'\\');
    WideString directory(u".");
    WideString namePattern(patternPath);
    if (slash != WideString::npos || backslash != WideString::npos) {
        std::uint32_t separator = slash;
        // The later of the two separators wins: "a/b\c*" has them at 1 and 3, which gives
        // directory "a/b" and pattern "c*".
        if (separator == WideString::npos || (backslash != WideString::npos && backslash > separator)) {
            separator = backslash;
        }
        if (separator + 1 == patternPath.size()) {
            return;
        }
        directory = patternPath.substr(0, separator);
        namePattern = patternPath.substr(separator + 1);
    }
    const NarrowString narrowPattern(namePattern);
    // The empty directory before a leading separator is the root.
    const NarrowString narrowDirectory = directory.empty() ? NarrowString("/") : NarrowString(directory);
    OpenDirectory dir(zuRtHostPath(narrowDirectory.c_str()).c_str());
    if (dir.get() == nullptr) {
        if (noThrow) {
            return;
        }
        throw PosixError(k_SourceFile, k_OpenFailedLine);
    }
    Vector<WideString> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if (!MatchWildcard(narrowPattern.c_str(), name)) {
            continue;
        }
        // The root's directory text is empty here, so its entry "tmp" becomes "/tmp", not "//tmp".
        WideString fullPath(directory);
        fullPath.append(1, u'/');
        fullPath.append(WideString(name));
        if ((flags & k_FindDirectoriesOnly) != 0) {
            if (!IsDirectory(fullPath.c_str())) {
                continue;
            }
            fullPath.append(1, u'/');
        }
        // The first two names go whatever the flags say; k_FindHidden decides only about other
        // names with a leading dot.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
            ((flags & k_FindHidden) == 0 && name[0] == '.')) {
            continue;
        }
        found.push_back(fullPath);
    }
    // Added after the loop, so neither the wildcard nor the dot filter applies to these two.
    if ((flags & k_FindSelfAndParent) != 0) {
        found.push_back(directory + WideString(u"/."));
        found.push_back(directory + WideString(u"/.."));
    }
    result.swap(found);
}

Vector<WideString> FindFiles::find(const WideString& patternPath) const {
    Vector<WideString> result;
    FindMatchingFiles(result, patternPath, k_FindHidden, true);
    return result;
}

} // namespace osdep
} // namespace vor
} // namespace zu
