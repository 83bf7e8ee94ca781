// The module's entry: the one message thread, started and stopped by the module loader's calls.
// Both calls come from the loader's thread, one after the other.
#include "zu/kestro/kestrort/KestroThread.h"
#include "zu/kestro/kestrort/ModuleEntry.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/DebugOutput.h"

#include <cstdint>
#include <exception>

namespace {

const char k_SourceFile[] = "zu/kestro/kestrort/main";
constexpr std::uint32_t k_StartLine = 30;

zu::kestro::kestrort::KestroThread* kestroThread = nullptr;

} // namespace

extern "C" {

void kestrort_StartupLibraryInit() {
    try {
        kestroThread = new zu::kestro::kestrort::KestroThread();
    } catch (const std::exception& e) {
        // The half-built object is freed by the failed new; no engine exists.
        kestroThread = nullptr;
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, k_StartLine);
    } catch (...) {
        kestroThread = nullptr;
        zu::vor::osdep::OutputDebugStringFormatted(
            "%s", "Unexpected exception of unknown type caught starting the module");
    }
}

void kestrort_StartupLibraryCleanup() {
    zu::kestro::kestrort::KestroThread* thread = kestroThread;
    kestroThread = nullptr;
    if (thread == nullptr) {
        return;
    }
    // The destructor lets nothing out: it reports what the wake-up throws and joins.
    delete thread;
}

} // extern "C"
