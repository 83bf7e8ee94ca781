// One run of a module, as the controller's module loader makes it: load, find the three names,
// show the version record, start, wait for the stop, clean up, unload.
//
// Threads: everything here runs on the program's main thread. SIGINT and SIGTERM stay blocked in
// every thread (the module's threads inherit the mask), and the main thread takes them only
// while it waits, so the handler never runs inside the module.
#include "zuRtHost.h"

#include "symLib.h"
#include "sysSymTbl.h"
#include "vxLoadLibrary.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/select.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zurthost {
namespace {

volatile sig_atomic_t g_stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    g_stopSignal = signal;
}

double Now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Waits until a stop signal arrives or, when timed, the seconds have passed. Returns the signal,
// or 0 when the time ran out.
int WaitForStop(const HostOptions& options) {
    sigset_t open;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &open);
    ::sigdelset(&open, SIGINT);
    ::sigdelset(&open, SIGTERM);
    const double deadline = Now() + static_cast<double>(options.seconds);
    while (g_stopSignal == 0) {
        timespec wait{};
        if (options.timed) {
            const double left = deadline - Now();
            if (left <= 0) {
                return 0;
            }
            wait.tv_sec = static_cast<time_t>(left);
            wait.tv_nsec = static_cast<long>((left - static_cast<double>(wait.tv_sec)) * 1e9);
            if (wait.tv_nsec > 999999999L) {
                wait.tv_nsec = 999999999L;
            }
        }
        // Unblocks the two signals and waits in one step, so that none is lost in between.
        ::pselect(0, nullptr, nullptr, nullptr, options.timed ? &wait : nullptr, &open);
    }
    return g_stopSignal;
}

void* FindName(const char* name) {
    void* value = nullptr;
    SYM_TYPE type = 0;
    if (symFindByName(sysSymTbl, name, &value, &type) != OK || value == nullptr) {
        return nullptr;
    }
    return value;
}

} // namespace

void HostLine(const std::string& text) {
    std::fprintf(stdout, "zu-rt-host: %s\n", text.c_str());
    std::fflush(stdout);
}

void HostError(const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "zu-rt-host: error: %s\n", text.c_str());
    std::fflush(stderr);
}

void BlockStopSignals() {
    sigset_t stops;
    ::sigemptyset(&stops);
    ::sigaddset(&stops, SIGINT);
    ::sigaddset(&stops, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int RunModule(const std::string& modulePath, const HostOptions& options) {
    HostLine("module " + modulePath);
    ::dlerror();
    const VX_LIBRARY_HANDLE module = VxLoadLibraryFromPath(modulePath.c_str(), 0);
    if (module == 0) {
        const int error = errno;
        const char* detail = ::dlerror();
        HostError("cannot load the module " + modulePath + ": " + std::strerror(error) +
                  (detail != nullptr ? std::string(" (") + detail + ")" : std::string()));
        return 1;
    }
    using Entry = void (*)();
    using VersionEntry = char** (*)();
    const char* const names[] = {"kestrort_StartupLibraryInit", "kestrort_StartupLibraryCleanup",
                                 "nZUVersion_KESTRORT_getVersionStringArray"};
    void* found[3] = {};
    for (int i = 0; i < 3; ++i) {
        found[i] = FindName(names[i]);
        if (found[i] == nullptr) {
            HostError(std::string("the module ") + modulePath + " has no " + names[i]);
            VxFreeLibrary(module, 0);
            return 1;
        }
    }
    const Entry init = reinterpret_cast<Entry>(found[0]);
    const Entry cleanup = reinterpret_cast<Entry>(found[1]);
    const VersionEntry version = reinterpret_cast<VersionEntry>(found[2]);

    // Nine texts and a null pointer; never more than nine are read.
    char** record = version();
    for (int i = 0; record != nullptr && i < 9 && record[i] != nullptr; ++i) {
        HostLine(std::string("version ") + record[i]);
    }

    HostLine("starting the module");
    init();
    HostLine("running, Ctrl-C stops");
    const int signal = options.timed && options.seconds == 0 ? 0 : WaitForStop(options);
    if (signal != 0) {
        HostLine(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
    } else {
        HostLine("stopping after " + std::to_string(options.seconds) + " s");
    }
    const double begin = Now();
    cleanup();
    const double took = Now() - begin;
    if (VxFreeLibrary(module, 0) != OK) {
        HostError("cannot unload the module " + modulePath + ": " + std::strerror(errno));
        return 1;
    }
    char text[64];
    std::snprintf(text, sizeof text, "stopped; the clean-up took %.1f ms", took * 1000.0);
    HostLine(text);
    return 0;
}

} // namespace zurthost
