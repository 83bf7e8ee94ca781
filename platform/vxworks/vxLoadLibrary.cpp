// The module loader over the dynamic loader.
//
// Every module is opened with all its names resolved at once (a module that needs a name that
// nothing provides is refused, as on the controller, instead of failing at its first call) and
// with global visibility, so that its names join the system symbol table. Each load gets a
// handle of its own, a record that the loader keeps; freeing checks the handle against the
// records, so a stale or made-up handle is refused instead of being followed.
#include "vxLoadLibrary.h"

#include "vxSymbolsTest.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

namespace {

struct Load {
    void* module;
    std::string path;
};

struct Loader {
    std::mutex m;
    std::set<Load*> open;
    std::uint32_t loads = 0;
    std::uint32_t frees = 0;
};

Loader& loader() {
    static Loader* l = new Loader;
    return *l;
}

} // namespace

extern "C" VX_LIBRARY_HANDLE VxLoadLibraryFromPath(const char* path, int /*flags*/) {
    if (path == nullptr || *path == '\0') {
        errno = EINVAL;
        return 0;
    }
    // A name without a directory is a file in the current directory, as for any file call,
    // not a name to be searched for along a library path.
    std::string file = path;
    if (file.find('/') == std::string::npos) {
        file = "./" + file;
    }
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (module == nullptr) {
        // No such file, or a file that is not a module (or needs what nothing provides).
        struct stat st;
        errno = ::stat(file.c_str(), &st) != 0 ? ENOENT : ENOEXEC;
        return 0;
    }
    Load* load = new Load{module, path};
    Loader& l = loader();
    std::lock_guard<std::mutex> lock(l.m);
    l.open.insert(load);
    ++l.loads;
    return reinterpret_cast<VX_LIBRARY_HANDLE>(load);
}

extern "C" STATUS VxFreeLibrary(VX_LIBRARY_HANDLE handle, int /*flags*/) {
    Load* load = reinterpret_cast<Load*>(handle);
    Loader& l = loader();
    {
        std::lock_guard<std::mutex> lock(l.m);
        auto it = l.open.find(load);
        if (it == l.open.end()) {
            errno = EINVAL;
            return ERROR;
        }
        l.open.erase(it);
        ++l.frees;
    }
    const int status = dlclose(load->module);
    delete load;
    if (status != 0) {
        errno = EINVAL;
        return ERROR;
    }
    return OK;
}

namespace vxtest {

LibraryCounts libraryCounts() {
    Loader& l = loader();
    std::lock_guard<std::mutex> lock(l.m);
    LibraryCounts counts;
    counts.loads = l.loads;
    counts.frees = l.frees;
    counts.open = static_cast<std::uint32_t>(l.open.size());
    return counts;
}

std::uint32_t libraryOpenCount(const char* hostPath) {
    Loader& l = loader();
    std::lock_guard<std::mutex> lock(l.m);
    std::uint32_t n = 0;
    for (const Load* load : l.open) {
        if (hostPath != nullptr && load->path == hostPath) {
            ++n;
        }
    }
    return n;
}

} // namespace vxtest
