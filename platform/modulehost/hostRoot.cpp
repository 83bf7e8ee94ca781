// The root of the controller's file system that zu-rt-host gives the module: a fresh copy of the
// project's runtime/ folder by default, or a folder the user names, used as it stands.
#include "zuRtHost.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace zurthost {
namespace {

std::string Trim(const std::string& s) {
    const char* const blanks = " \t\r\n";
    const std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) {
        return std::string();
    }
    // For "  abc " b is 2 and the last non-blank is at 4, so the length is 4 - 2 + 1 = 3.
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Folds only A to Z, by hand, so the locale plays no part and bytes above 127 must match exactly.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open sets failbit, which is neither good nor eof, and throws here. An empty file
    // sets failbit on text only and gives an empty string.
    if (!in.good() && !in.eof()) {
        throw std::runtime_error("cannot read " + path);
    }
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only then still shows in the test below.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace

// Splits the text into lines that keep their own ends, rewrites matching keys in place, then
// inserts what was not found. Lines not touched are joined again just as they were cut.
std::string SetIniValues(const std::string& text, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& values) {
    // One "\r\n" anywhere in the text makes it the line end for every line written here.
    const std::string newline = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::vector<std::string> lines; // each with its own line end, the last one maybe without
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find('\n', pos);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(pos, next - pos));
        pos = next;
    }
    std::vector<bool> found(values.size(), false);
    bool inSection = false;
    bool sectionSeen = false;
    std::size_t insertAt = 0; // after the section's last key, or its header
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (!line.empty() && line.front() == '[') {
            const std::size_t close = line.find(']');
            // For "[ZFV]" close is 4, so three characters are taken from position 1. Without a
            // closing bracket the rest of the line is the name.
            const std::string name =
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            // Any other header ends the section. One that comes back under the same name opens it
            // again, and its keys are set too.
            inSection = SameName(name, section);
            if (inSection && !sectionSeen) {
                sectionSeen = true;
                insertAt = i + 1;
            }
            continue;
        }
        // A key that is commented out does not count as found, so it stays and a live one is
        // added.
        if (!inSection || line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        const std::size_t equals = lines[i].find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = Trim(lines[i].substr(0, equals));
        for (std::size_t v = 0; v < values.size(); ++v) {
            if (SameName(key, values[v].first)) {
                const bool ended = lines[i].back() == '\n';
                // Keeps all up to the equals sign and replaces all after it: "ShowEvents = 1"
                // becomes "ShowEvents =2". The loop has no break, so repeated lines of a key are
                // all changed.
                lines[i] = lines[i].substr(0, equals + 1) + values[v].second + (ended ? newline : "");
                found[v] = true;
            }
        }
        // Moves the insertion point behind this key, so blank lines and comments after the last
        // key stay below the added ones.
        if (insertAt <= i) {
            insertAt = i + 1;
        }
    }
    std::vector<std::string> added;
    for (std::size_t v = 0; v < values.size(); ++v) {
        if (!found[v]) {
            added.push_back(values[v].first + "=" + values[v].second + newline);
        }
    }
    // No key can have been found without the section, so all of them are in added and the header
    // goes in front.
    if (!sectionSeen) {
        insertAt = lines.size();
        added.insert(added.begin(), "[" + section + "]" + newline);
    }
    if (added.empty()) {
        std::string out;
        for (const std::string& l : lines) {
            out += l;
        }
        return out;
    }
    // The line before the new ones must end, or they would join it.
    if (insertAt > 0 && lines[insertAt - 1].back() != '\n') {
        lines[insertAt - 1] += newline;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(), added.end());
    std::string out;
    for (const std::string& l : lines) {
        out += l;
    }
    return out;
}

// The order matters: the runtime copy comes first, then the INI edit on that copy, then the
// modules, which may replace copied files. A failure after the folder is made removes it; on
// success it is left for the caller.
std::string MakeFreshRoot(const std::string& runtimeDir, const std::vector<RootModule>& modules) {
    std::error_code ec;
    if (!fs::is_directory(runtimeDir, ec)) {
        throw std::runtime_error("the runtime folder " + runtimeDir + " is missing");
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    pattern += "/zu-rt-host.XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer with a
    // null at its end.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
    }
    const std::string root = fs::absolute(name.data()).lexically_normal().string();
    try {
        fs::copy(runtimeDir, root, fs::copy_options::recursive, ec);
        if (ec) {
            throw std::runtime_error("cannot copy " + runtimeDir + " into " + root + ": " + ec.message());
        }
        const std::string ini = root + "/zu-rt.ini";
        // A missing INI file counts as empty text, from which SetIniValues makes the section
        // header and both keys.
        const std::string text = fs::exists(ini) ? ReadFile(ini) : std::string();
        WriteFile(ini, SetIniValues(text, "ZFV", {{"ShowEvents", "2"}, {"ShowReleaseAsserts", "True"}}));
        for (const RootModule& m : modules) {
            // Joined as text, because the path operator / would drop root when the right side is
            // absolute.
            const fs::path target = fs::path(root + m.controllerPath).lexically_normal();
            fs::create_directories(target.parent_path(), ec);
            if (!ec) {
                fs::copy_file(m.file, target, fs::copy_options::overwrite_existing, ec);
            }
            if (ec) {
                throw std::runtime_error("cannot put " + m.file + " at " + m.controllerPath + ": " +
                                         ec.message());
            }
        }
    } catch (...) {
        // The error_code form does not throw for a failed removal, so the first reason is what the
        // caller gets.
        fs::remove_all(root, ec);
        throw;
    }
    return root;
}

std::string UseRootAsItStands(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        throw std::runtime_error("the root " + dir + " is not a folder");
    }
    // A relative folder is resolved against the current directory now, so a later change of
    // directory does not move the root.
    return fs::absolute(dir).lexically_normal().string();
}

} // namespace zurthost
