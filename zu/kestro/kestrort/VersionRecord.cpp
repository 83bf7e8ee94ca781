// The module's version record: nine "key=value" texts and a null pointer. Every text is built at
// compile time, so the record is complete before any code of the module runs.
#include "zu/kestro/kestrort/ModuleEntry.h"

#include <cstddef>

namespace {

// Three numbers, the release phase (d: development) and the build number.
#define ZU_KESTRORT_VERSION "1.0.0d1"

#if defined(__linux__)
#define ZU_KESTRORT_OS "Linux"
#else
#define ZU_KESTRORT_OS "VxWorks"
#endif
#if defined(__powerpc__)
#define ZU_KESTRORT_PROCESSOR "PowerPC"
#elif defined(__x86_64__)
#define ZU_KESTRORT_PROCESSOR "x86-64"
#else
#define ZU_KESTRORT_PROCESSOR "unknown"
#endif
#if defined(__clang__)
#define ZU_KESTRORT_COMPILER "clang"
#else
#define ZU_KESTRORT_COMPILER "gcc"
#endif

constexpr char k_Configuration[] =
    ", kestrort/" ZU_KESTRORT_OS "/" ZU_KESTRORT_PROCESSOR "/" ZU_KESTRORT_COMPILER "/release";
constexpr char k_CommentsKey[] = "nZUVersion_Comments=";
// "Mmm dd yyyy" (the day padded with a blank) and "hh:mm:ss".
constexpr char k_BuildDate[] = __DATE__;
constexpr char k_BuildTime[] = __TIME__;

constexpr int MonthOf(const char* date) {
    const char* const months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    for (int m = 0; m < 12; ++m) {
        if (months[3 * m] == date[0] && months[3 * m + 1] == date[1] && months[3 * m + 2] == date[2]) {
            return m + 1;
        }
    }
    return 0;
}

struct Comments {
    char text[sizeof k_CommentsKey + 19 + sizeof k_Configuration];
};

// "nZUVersion_Comments=yyyy/mm/dd hh:mm:ss, <configuration>".
constexpr Comments MakeComments() {
    Comments c{};
    std::size_t n = 0;
    for (std::size_t i = 0; k_CommentsKey[i] != '\0'; ++i) {
        c.text[n++] = k_CommentsKey[i];
    }
    for (std::size_t i = 7; i < 11; ++i) {
        c.text[n++] = k_BuildDate[i];
    }
    const int month = MonthOf(k_BuildDate);
    c.text[n++] = '/';
    c.text[n++] = static_cast<char>('0' + month / 10);
    c.text[n++] = static_cast<char>('0' + month % 10);
    c.text[n++] = '/';
    c.text[n++] = k_BuildDate[4] == ' ' ? '0' : k_BuildDate[4];
    c.text[n++] = k_BuildDate[5];
    c.text[n++] = ' ';
    for (std::size_t i = 0; i < 8; ++i) {
        c.text[n++] = k_BuildTime[i];
    }
    for (std::size_t i = 0; k_Configuration[i] != '\0'; ++i) {
        c.text[n++] = k_Configuration[i];
    }
    c.text[n] = '\0';
    return c;
}

constexpr Comments k_Comments = MakeComments();

char k_CompanyName[] = "nZUVersion_CompanyName=ZU Fervane";
char k_LegalNotice[] = "nZUVersion_LegalNotice=Copyright (C) 2026 ZU Fervane. All rights reserved.";
char k_ProductName[] = "nZUVersion_ProductName=KESTRORT";
char k_OriginalFilename[] = "nZUVersion_OriginalFilename=kestrort.out";
char k_FileDescription[] = "nZUVersion_FileDescription=ZU Fervane";
char k_ProductVersion[] = "nZUVersion_ProductVersion=" ZU_KESTRORT_VERSION;
char k_FileVersion[] = "nZUVersion_FileVersion=" ZU_KESTRORT_VERSION;
char k_InternalName[] = "nZUVersion_InternalName=KESTRORT " ZU_KESTRORT_VERSION;
Comments g_comments = k_Comments;

} // namespace

// Writable, as the loader's version tools expect; the module itself never changes it.
char* nZUVersion_versionStringArray[10] = {
    k_CompanyName,    k_LegalNotice, k_ProductName,  k_OriginalFilename, k_FileDescription,
    k_ProductVersion, k_FileVersion, k_InternalName, g_comments.text,    nullptr,
};

extern "C" char** nZUVersion_KESTRORT_getVersionStringArray() {
    return nZUVersion_versionStringArray;
}
