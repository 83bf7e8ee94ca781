// A stand-in for kestrort.out: the three names the host looks for, over the kernel names the host
// exports. Its start spawns a task that waits until the clean-up lets it end; each start appends
// a line to the controller file "/probe.log", so a second run on one root finds the first's.
// Built without ZU_PROBE_NO_INIT it has every name; with it, no start-up function.
#include "logLib.h"
#include "semLib.h"
#include "taskLib.h"
#include "zuRtFs.h"

#include <cstdio>
#include <cstdlib>

namespace {

char g_rootAtLoad[512];
SEM_ID g_stop = nullptr;
SEM_ID g_done = nullptr;

// Which root the module saw while its static objects were made.
__attribute__((constructor)) void OnLoad() {
    const char* root = std::getenv("ZU_RT_ROOT");
    std::snprintf(g_rootAtLoad, sizeof g_rootAtLoad, "%s", root != nullptr ? root : "(none)");
    logMsg("probe: loaded, root %s\n", reinterpret_cast<_Vx_usr_arg_t>(g_rootAtLoad), 0, 0, 0, 0, 0);
}

#ifndef ZU_PROBE_NO_INIT
int ProbeTask(...) {
    logMsg("probe: task running\n", 0, 0, 0, 0, 0, 0);
    semTake(g_stop, WAIT_FOREVER);
    semGive(g_done);
    return 0;
}
#endif

char g_company[] = "nZUVersion_CompanyName=Probe";
char g_notice[] = "nZUVersion_LegalNotice=None";
char g_product[] = "nZUVersion_ProductName=PROBE";
char g_file[] = "nZUVersion_OriginalFilename=probe.out";
char g_description[] = "nZUVersion_FileDescription=Probe";
char g_productVersion[] = "nZUVersion_ProductVersion=0.0.0d0";
char g_fileVersion[] = "nZUVersion_FileVersion=0.0.0d0";
char g_internal[] = "nZUVersion_InternalName=PROBE 0.0.0d0";
char g_comments[] = "nZUVersion_Comments=test module";
char* g_record[10] = {g_company,        g_notice,      g_product,  g_file,     g_description,
                      g_productVersion, g_fileVersion, g_internal, g_comments, nullptr};

} // namespace

extern "C" {

#ifndef ZU_PROBE_NO_INIT
void kestrort_StartupLibraryInit() {
    const std::string log = zuRtHostPath("/probe.log");
    if (FILE* f = std::fopen(log.c_str(), "a")) {
        std::fputs("started\n", f);
        std::fclose(f);
    }
    g_stop = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
    g_done = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
    taskSpawn("probe", 100, VX_FP_TASK, 65536, reinterpret_cast<FUNCPTR>(ProbeTask), 0, 0, 0, 0, 0, 0, 0, 0,
              0, 0);
    logMsg("probe: started\n", 0, 0, 0, 0, 0, 0);
}
#endif

void kestrort_StartupLibraryCleanup() {
    if (g_stop == nullptr) {
        return;
    }
    semGive(g_stop);
    semTake(g_done, WAIT_FOREVER);
    semDelete(g_stop);
    semDelete(g_done);
    g_stop = g_done = nullptr;
    logMsg("probe: stopped\n", 0, 0, 0, 0, 0, 0);
}

char** nZUVersion_KESTRORT_getVersionStringArray() {
    return g_record;
}

} // extern "C"
