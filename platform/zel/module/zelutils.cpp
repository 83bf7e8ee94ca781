// zelutils.out: the service's helpers, and the allocator of every text the service hands out,
// so that zelFree can tell its own texts and the tests can count those not yet freed.
#include "zel.h"
#include "zelUtilsInternal.h"

#include <atomic>
#include <cstdlib>

namespace {

// Each text carries a header in front of its units: a mark and the unit count.
const std::uint32_t kMark = 0x7A656C54u;
struct Header {
    std::uint32_t mark;
    std::uint32_t units;
};

std::atomic<std::uint32_t> g_liveTexts{0};

} // namespace

extern "C" char16_t* zelutilsAllocText(const char16_t* units, std::uint32_t count) {
    void* block = std::malloc(sizeof(Header) + (static_cast<std::size_t>(count) + 1) * sizeof(char16_t));
    if (!block)
        return nullptr;
    Header* h = static_cast<Header*>(block);
    h->mark = kMark;
    h->units = count;
    char16_t* text = reinterpret_cast<char16_t*>(h + 1);
    for (std::uint32_t i = 0; i < count; ++i)
        text[i] = units[i];
    text[count] = 0;
    g_liveTexts.fetch_add(1);
    return text;
}

extern "C" std::uint32_t zelutilsLiveTexts() {
    return g_liveTexts.load();
}

extern "C" void zelFree(void* memory) {
    if (!memory)
        return;
    Header* h = reinterpret_cast<Header*>(static_cast<char16_t*>(memory)) - 1;
    // Memory the service did not hand out is left alone rather than corrupting the heap.
    if (h->mark != kMark)
        return;
    h->mark = 0;
    g_liveTexts.fetch_sub(1);
    std::free(h);
}

// Resolved by the engine and called by nobody: they answer "not implemented".
extern "C" ZELSTATUS zelU32ToString(std::uint32_t, char16_t** text) {
    if (text)
        *text = nullptr;
    return ZEL_E_NOTIMPL;
}

extern "C" ZELSTATUS zelGuidToString(const ZELGUID*, char16_t** text) {
    if (text)
        *text = nullptr;
    return ZEL_E_NOTIMPL;
}

extern "C" ZELSTATUS zelGuidFromString(const char16_t*, ZELGUID*) {
    return ZEL_E_NOTIMPL;
}
