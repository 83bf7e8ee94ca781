// The controller's module loader on this machine (zu-rt-host): its options, the root it gives the
// module, and the run of one module from load to unload. The program's main only joins these.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zurthost {

// What the command line asks for.
struct HostOptions {
    bool help = false;
    bool timed = false;        // --seconds given
    std::uint32_t seconds = 0; // how long to run when timed (0: stop right after the start)
    std::string root;          // --root: a folder used as it stands; empty: a fresh one
    std::string module;        // --module: the module file; empty: the one the build made
};

// The usage text, one option a line.
std::string HostUsage();

// Reads the arguments after the program's name. Empty on success, else why they are refused.
std::string ParseHostOptions(int argc, const char* const* argv, HostOptions& options);

// The INI text with each key of values set in the section (names without regard to ASCII case):
// a key's lines there get the new value, a missing key is added at the end of the section, a
// missing section at the end of the text. Everything else stays as it was, byte for byte.
std::string SetIniValues(const std::string& text, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& values);

// A module the build puts into every fresh root: the file, and the controller path it gets there.
struct RootModule {
    std::string file;
    std::string controllerPath;
};

// Makes a fresh folder under the temporary directory ($TMPDIR, else /tmp) holding a copy of
// runtimeDir, every system event and release assertion shown in its zu-rt.ini, and the modules.
// Returns its absolute path; throws std::runtime_error with the reason when it cannot.
std::string MakeFreshRoot(const std::string& runtimeDir, const std::vector<RootModule>& modules);

// The absolute path of an existing folder given by --root; throws std::runtime_error otherwise.
std::string UseRootAsItStands(const std::string& dir);

// Loads the module, prints its version record, starts it, runs until SIGINT, SIGTERM or the
// time given, stops and unloads it. SIGINT and SIGTERM must be blocked in every thread already
// (BlockStopSignals), so that the module's threads never take them. Returns the exit code: 0,
// or 1 after printing the reason.
int RunModule(const std::string& modulePath, const HostOptions& options);

// Blocks SIGINT and SIGTERM in the calling thread (and the threads it starts later) and installs
// the handler that only records which arrived.
void BlockStopSignals();

// Prints one line "zu-rt-host: <text>" on the console (standard output), flushed.
void HostLine(const std::string& text);
// Prints "zu-rt-host: error: <text>" on standard error, flushed.
void HostError(const std::string& text);

} // namespace zurthost
