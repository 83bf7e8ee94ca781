// The command line of zu-rt-host.
#include "zuRtHost.h"

namespace zurthost {
namespace {

// A whole number of seconds: decimal digits only, at most 2^32 - 1.
bool ParseSeconds(const std::string& text, std::uint32_t& seconds) {
    // Ten digits are the length of 4294967295, so this bound keeps the sum far inside 64 bits. It
    // also turns away longer texts with leading zeros, whatever their value.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // "4294967296" has ten digits and gets this far; the cast below would wrap it to 0.
    if (value > 0xFFFFFFFFu) {
        return false;
    }
    seconds = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace

std::string HostUsage() {
    return "usage: zu-rt-host [--seconds N] [--root DIR] [--module FILE]\n"
           "  --seconds N    stop after N seconds (0: right after the start); without it, run until\n"
           "                 SIGINT (Ctrl-C) or SIGTERM\n"
           "  --root DIR     use DIR as the controller's file system as it stands, so that what one run\n"
           "                 saved is there for the next; without it, a fresh temporary folder holding\n"
           "                 a copy of the project's runtime/ folder\n"
           "  --module FILE  the module to load instead of the kestrort.out of this build\n";
}

// Reads from left to right and stops at the first argument refused; options then keeps what was
// read before it. An option given twice keeps its last value.
std::string ParseHostOptions(int argc, const char* const* argv, HostOptions& options) {
    options = HostOptions();
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            // Reading goes on after --help, so a bad argument behind it is still refused.
            continue;
        }
        if (arg != "--seconds" && arg != "--root" && arg != "--module") {
            return "unknown argument \"" + arg + "\"";
        }
        if (i + 1 >= argc || argv[i + 1] == nullptr) {
            return arg + " needs a value";
        }
        // Steps over the value, so "--root --help" names a folder called "--help".
        const std::string value = argv[++i];
        if (arg == "--seconds") {
            if (!ParseSeconds(value, options.seconds)) {
                return "--seconds takes a whole number of seconds from 0 to 4294967295, not \"" + value +
                       "\"";
            }
            // Tells "--seconds 0" from no --seconds, as seconds is 0 in both.
            options.timed = true;
        } else if (value.empty()) {
            // An empty root or module means "not given" to main, so it cannot be a value.
            return arg + " needs a value";
        } else if (arg == "--root") {
            options.root = value;
        } else {
            options.module = value;
        }
    }
    return std::string();
}

} // namespace zurthost
