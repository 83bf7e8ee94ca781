// The system's code-page conversions: code page 0 is ISO 8859-1.
#include "codePageLib.h"

#include <cerrno>

namespace {

// The common checks; false (errno set) when the call cannot be served. A null target with a
// capacity of 0 asks for the size only.
bool Usable(uint32_t codePage, uint32_t flags, const void* source, int32_t count, const void* target,
            int32_t capacity) {
    // A count of 0 is refused along with negative ones, so a return of 0 from either conversion
    // means failure and not an empty result. A null target passes only with a capacity of exactly
    // 0.
    if (codePage != 0 || flags != 0 || source == nullptr || count <= 0 || capacity < 0 ||
        (target == nullptr && capacity != 0)) {
        errno = EINVAL;
        return false;
    }
    // One source unit gives one target unit, so the two counts compare directly: 5 units into a
    // capacity of 4 fail with ERANGE before anything is written.
    if (target != nullptr && capacity < count) {
        errno = ERANGE;
        return false;
    }
    return true;
}

} // namespace

extern "C" int32_t MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* source,
                                       int32_t byteCount, ZU_VX_WCHAR* target, int32_t unitCapacity,
                                       int32_t sourceTerminator) {
    if (sourceTerminator != -1) {
        errno = EINVAL;
        return 0;
    }
    if (!Usable(codePage, flags, source, byteCount, target, unitCapacity)) {
        return 0;
    }
    if (target != nullptr) {
        for (int32_t i = 0; i < byteCount; ++i) {
            // Going through unsigned char prevents sign extension where char is signed: byte 0xE9
            // becomes unit 0x00E9.
            target[i] = static_cast<ZU_VX_WCHAR>(static_cast<unsigned char>(source[i]));
        }
    }
    return byteCount;
}

extern "C" int32_t WideCharToMultiByte(uint32_t codePage, uint32_t flags, const ZU_VX_WCHAR* source,
                                       int32_t unitCount, char* target, int32_t byteCapacity,
                                       const char* replacement, int32_t* replaced) {
    if (!Usable(codePage, flags, source, unitCount, target, byteCapacity)) {
        return 0;
    }
    const char substitute = replacement != nullptr ? replacement[0] : '?';
    bool substituted = false;
    // The loop also runs for a size query, so that replaced is right without a target. Unit 0x20AC
    // does not fit in a byte: it becomes the substitute and sets the flag.
    for (int32_t i = 0; i < unitCount; ++i) {
        const bool fits = source[i] <= 0xFF;
        substituted = substituted || !fits;
        if (target != nullptr) {
            target[i] = fits ? static_cast<char>(static_cast<unsigned char>(source[i])) : substitute;
        }
    }
    if (replaced != nullptr) {
        *replaced = substituted ? 1 : 0;
    }
    // No terminating zero is added to the target.
    return unitCount;
}
