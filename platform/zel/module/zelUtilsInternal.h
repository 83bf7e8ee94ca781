// What zel.out takes from zelutils.out, which the loader loads first: the text allocator whose
// texts zelFree releases.
#pragma once

#include <cstdint>

extern "C" {
char16_t* zelutilsAllocText(const char16_t* units, std::uint32_t count);
std::uint32_t zelutilsLiveTexts();
void zelFree(void* memory);
}
