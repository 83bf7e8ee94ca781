/*
 * Loads the two storage modules, looks up their entry points and counts the users of the service.
 * There are two layers: loadYomLibraries and unloadYomLibraries count module loads in g_RefCount,
 * while YomInitialize and YomUninitialize count service users in g_NewRefCount and keep one load
 * for all of them. The state is file-wide, and the functions that touch it take the same lock
 * first, nesting when one calls another. Finalisation comes before unloading, because the
 * finalising function lives in a module.
 */
#include "zu/kestro/config/zel/YomInitialize.h"
#include "zu/kestro/config/zel/YomInitializeTest.h"

#include "semLib.h"
#include "symLib.h"
#include "sysSymTbl.h"
#include "vxLoadLibrary.h"
#include "zuRtFs.h"

#include <cstdio>
#include <cstring>

namespace zu {
namespace kestro {
namespace config {
namespace zel {
namespace {

const std::int32_t kCap = 1000000;

// The loader's lock: a mutual-exclusion semaphore with priority queuing, deletion safety and
// priority inversion safety, and the depth of the calls that nest inside it. Made at first use
// so that a caller in another file's static initialiser finds it.
struct YomInitCS {
    SEM_ID sem;
    int nesting = 0;
    YomInitCS() : sem(semMCreate(SEM_Q_PRIORITY | SEM_DELETE_SAFE | SEM_INVERSION_SAFE)) {}
    ~YomInitCS() { semDelete(sem); }
};

YomInitCS& g_YomInitCS() {
    static YomInitCS cs;
    return cs;
}

// Holds the loader's lock for a scope. A VxWorks mutex semaphore may be taken again by the task
// that owns it, which lets YomInitialize call loadYomLibraries, and that call initYomInstallPath,
// each with its own Hold. The depth is changed only while the semaphore is owned: after the take
// and before the give.
class Hold {
public:
    Hold() {
        semTake(g_YomInitCS().sem, WAIT_FOREVER);
        ++g_YomInitCS().nesting;
    }
    ~Hold() {
        --g_YomInitCS().nesting;
        semGive(g_YomInitCS().sem);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

bool g_PathInitialized = false;
char g_YomCurrentPathAnsi[128];
char g_ZelCurrentPathAnsi[128];
// Set as soon as a load is attempted, before its outcome is known; the unload that brings
// g_RefCount to 0 clears it.
bool g_Initialized = false;
std::int32_t g_RefCount = 0;
VX_LIBRARY_HANDLE g_YomUtilsModule = 0;
VX_LIBRARY_HANDLE g_YomConfigurationModule = 0;

// A null entry point is one that is not resolved, so the callers below test the pointer before
// using it.
ZEL_GET_CONFIGURATION_FUNC g_zelGetConfiguration = nullptr;
ZEL_GET_CONFIGURATION_EX_FUNC g_zelGetConfigurationEx = nullptr;
ZEL_INITIALIZE_FUNC g_zelInitialize = nullptr;
ZEL_FINALIZE_FUNC g_zelFinalize = nullptr;
ZEL_U32_TO_STRING_FUNC g_zelU32ToString = nullptr;
ZEL_GUID_FROM_STRING_FUNC g_zelGuidFromString = nullptr;
ZEL_GUID_TO_STRING_FUNC g_zelGuidToString = nullptr;
ZEL_FREE_FUNC g_zelFree = nullptr;

bool g_NewInitialized = false;
std::int32_t g_NewRefCount = 0;

void* findSymbol(const char* name) {
    void* value = nullptr;
    SYM_TYPE type;
    if (symFindByName(sysSymTbl, name, &value, &type) != OK)
        return nullptr;
    return value;
}

template <class F>
void resolve(F& entry, const char* name) {
    entry = reinterpret_cast<F>(findSymbol(name));
}

void clearEntryPoints();

// The directory, both handles and the eight entry points, back to unset.
void forgetModules() {
    g_PathInitialized = false;
    g_YomUtilsModule = 0;
    g_YomConfigurationModule = 0;
    clearEntryPoints();
    g_YomCurrentPathAnsi[0] = '\0';
    g_ZelCurrentPathAnsi[0] = '\0';
}

void clearEntryPoints() {
    g_zelGetConfiguration = nullptr;
    g_zelGetConfigurationEx = nullptr;
    g_zelInitialize = nullptr;
    g_zelFinalize = nullptr;
    g_zelU32ToString = nullptr;
    g_zelGuidFromString = nullptr;
    g_zelGuidToString = nullptr;
    g_zelFree = nullptr;
}

} // namespace

// The length without the terminator must be below size: "/c/zu-rt/system" (15) plus a slash and
// "zel.out" (7) makes 23 and needs at least 24 bytes. An empty directory also gets the slash,
// which gives "/zel.out".
bool JoinYomModulePath(char* out, std::size_t size, const char* directory, const char* name) {
    const std::size_t d = std::strlen(directory);
    const bool slash = d == 0 || directory[d - 1] != '/';
    const std::size_t n = std::strlen(name);
    const std::size_t total = d + (slash ? 1 : 0) + n;
    // Tested before the length, because emptying out needs at least one byte to write to.
    if (size == 0)
        return false;
    if (total >= size) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, directory, d);
    if (slash)
        out[d] = '/';
    std::memcpy(out + d + (slash ? 1 : 0), name, n);
    out[total] = '\0';
    return true;
}

void initYomInstallPath() {
    Hold hold;
    if (g_PathInitialized)
        return;
    g_PathInitialized = true;
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s", "/c/zu-rt/system");
    std::snprintf(g_YomCurrentPathAnsi, sizeof g_YomCurrentPathAnsi, "%s", buffer);
    std::snprintf(g_ZelCurrentPathAnsi, sizeof g_ZelCurrentPathAnsi, "%s", buffer);
}

void loadYomLibraries() {
    Hold hold;
    // While the service is initialised the modules are already held by YomInitialize's own load,
    // so further calls add no count that would need an unload.
    if (g_NewInitialized)
        return;
    if (g_Initialized) {
        ++g_RefCount;
        return;
    }
    g_Initialized = true;
    initYomInstallPath();
    if (g_ZelCurrentPathAnsi[0] == '\0') {
        std::printf("Failed to get yom install path.\n");
        return;
    }
    char zelPath[1024];
    char utilsPath[1024];
    if (!JoinYomModulePath(zelPath, sizeof zelPath, g_ZelCurrentPathAnsi, "zel.out") ||
        !JoinYomModulePath(utilsPath, sizeof utilsPath, g_YomCurrentPathAnsi, "zelutils.out"))
        return;
    auto load = reinterpret_cast<VX_LOAD_LIBRARY_FUNC>(findSymbol("VxLoadLibraryFromPath"));
    if (load) {
        // Controller paths are mapped only at the loader call; the kept texts stay controller paths.
        g_YomUtilsModule = load(zuRtHostPath(utilsPath).c_str(), 0);
        g_YomConfigurationModule = load(zuRtHostPath(zelPath).c_str(), 0);
    }
    // Names are looked up only when both modules are in. A name that is not found leaves its own
    // pointer null without stopping the others.
    if (g_YomUtilsModule != 0 && g_YomConfigurationModule != 0) {
        resolve(g_zelGetConfiguration, "zelGetConfiguration");
        resolve(g_zelGetConfigurationEx, "zelGetConfigurationEx");
        resolve(g_zelInitialize, "zelInitialize");
        resolve(g_zelFinalize, "zelFinalize");
        resolve(g_zelU32ToString, "zelU32ToString");
        resolve(g_zelGuidFromString, "zelGuidFromString");
        resolve(g_zelGuidToString, "zelGuidToString");
        resolve(g_zelFree, "zelFree");
        g_RefCount = 1;
    }
}

void unloadYomLibraries() {
    Hold hold;
    --g_RefCount;
    if (g_RefCount != 0)
        return;
    g_Initialized = false;
    auto unload = reinterpret_cast<VX_FREE_LIBRARY_FUNC>(findSymbol("VxFreeLibrary"));
    if (unload) {
        if (g_YomConfigurationModule != 0)
            unload(g_YomConfigurationModule, 0);
        if (g_YomUtilsModule != 0)
            unload(g_YomUtilsModule, 0);
    }
    // Clearing the pointers along with the handles keeps later calls from jumping into unloaded
    // code.
    forgetModules();
}

std::int32_t YomInitialize() {
    Hold hold;
    if (g_NewInitialized) {
        if (g_NewRefCount < kCap)
            ++g_NewRefCount;
        return 0;
    }
    loadYomLibraries();
    std::int32_t status = 0;
    if (g_zelInitialize)
        status = g_zelInitialize(0);
    // The flag is set after the load because loadYomLibraries returns at once when it finds it
    // set. A failing status still counts as a user, so this call too is matched by a
    // YomUninitialize.
    g_NewRefCount = 1;
    g_NewInitialized = true;
    return status;
}

std::int32_t YomUninitialize() {
    Hold hold;
    if (!g_NewInitialized)
        return ZEL_E_FAIL;
    --g_NewRefCount;
    if (g_NewRefCount == 0) {
        std::int32_t status = 0;
        if (g_zelFinalize)
            status = g_zelFinalize();
        unloadYomLibraries();
        g_NewInitialized = false;
        return status;
    }
    // A count that once reached its cap stays there: the modules are then never unloaded.
    if (g_NewRefCount > kCap - 2)
        g_NewRefCount = kCap;
    return 0;
}

IzelStorage* YomGetConfigurationEx(const void* request, std::int32_t* status) {
    Hold hold;
    // A null request is turned away before anything is loaded.
    if (!request) {
        if (status)
            *status = ZEL_E_POINTER;
        return nullptr;
    }
    loadYomLibraries();
    if (!g_zelGetConfigurationEx) {
        if (status)
            *status = ZEL_E_FAIL;
        return nullptr;
    }
    IzelStorage* result = nullptr;
    std::int32_t s = g_zelGetConfigurationEx(request, &result);
    // A success status without an interface becomes a failure, so callers cannot take null for
    // success. An interface that comes with a failing status is still returned, and the caller has
    // to release it.
    if (!result && s >= 0)
        s = ZEL_E_FAIL;
    if (status)
        *status = s;
    return result;
}

void YomFree(void* memory) {
    Hold hold;
    loadYomLibraries();
    if (g_zelFree)
        g_zelFree(memory);
}

namespace test {

YomState yomState() {
    Hold hold;
    YomState s;
    s.pathInitialized = g_PathInitialized;
    s.initialized = g_Initialized;
    s.refCount = g_RefCount;
    s.newInitialized = g_NewInitialized;
    s.newRefCount = g_NewRefCount;
    s.utilsLoaded = g_YomUtilsModule != 0;
    s.configurationLoaded = g_YomConfigurationModule != 0;
    const void* entries[] = {reinterpret_cast<const void*>(g_zelGetConfiguration),
                             reinterpret_cast<const void*>(g_zelGetConfigurationEx),
                             reinterpret_cast<const void*>(g_zelInitialize),
                             reinterpret_cast<const void*>(g_zelFinalize),
                             reinterpret_cast<const void*>(g_zelU32ToString),
                             reinterpret_cast<const void*>(g_zelGuidFromString),
                             reinterpret_cast<const void*>(g_zelGuidToString),
                             reinterpret_cast<const void*>(g_zelFree)};
    s.entryPoints = 0;
    for (const void* e : entries)
        s.entryPoints += e ? 1u : 0u;
    s.nesting = g_YomInitCS().nesting - 1; // not counting this call's own hold
    return s;
}

void resetYom() {
    Hold hold;
    // Forcing the count to 1 makes the next unload reach 0 and really free the modules, however
    // many loads are outstanding. The assignments after it also cover the case where nothing was
    // counted.
    if (g_Initialized && g_RefCount > 0) {
        g_RefCount = 1;
        unloadYomLibraries();
    }
    g_Initialized = false;
    g_RefCount = 0;
    g_NewInitialized = false;
    g_NewRefCount = 0;
    forgetModules();
}

} // namespace test

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
