// Reaches the controls of the loaded store: the modules are loaded once through the system's
// own loader and kept, so the product's later loads share the same store.
#include "zelTest.h"

#include "symLib.h"
#include "sysSymTbl.h"
#include "vxLoadLibrary.h"
#include "zuRtFs.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zeltest {
namespace {

Controls* find() {
    void* loader = nullptr;
    SYM_TYPE type;
    if (symFindByName(sysSymTbl, "VxLoadLibraryFromPath", &loader, &type) != OK || !loader)
        return nullptr;
    auto load = reinterpret_cast<VX_LOAD_LIBRARY_FUNC>(loader);
    if (!load(zuRtHostPath("/c/zu-rt/system/zelutils.out").c_str(), 0) ||
        !load(zuRtHostPath("/c/zu-rt/system/zel.out").c_str(), 0))
        return nullptr;
    void* entry = nullptr;
    if (symFindByName(sysSymTbl, "zelTestControls", &entry, &type) != OK || !entry)
        return nullptr;
    return reinterpret_cast<Controls* (*)()>(entry)();
}

} // namespace

Controls& controls() {
    static std::once_flag once;
    static Controls* c = nullptr;
    std::call_once(once, [] { c = find(); });
    if (!c) {
        std::fprintf(stderr, "zeltest: the storage service modules are not in the system directory\n");
        std::abort();
    }
    return *c;
}

ZELGUID guid(std::uint32_t data1) {
    return ZELGUID{data1, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA}};
}

Value u32(std::uint32_t v) {
    Value r;
    r.kind = Kind::U32;
    r.u32 = v;
    return r;
}

Value text(const std::u16string& v) {
    Value r;
    r.kind = Kind::Text;
    r.text = v;
    return r;
}

} // namespace zeltest
