/*
 * Checks the system symbol table and the module loader that feeds it. Names come from the
 * platform, from symAdd and from loaded modules, and all are looked up by symFindByName. The table
 * and the load counters are shared by the whole process, so the cases remove what they add, free
 * what they load and compare counters with a reading taken beforehand. The loader cases expect
 * their module files in the system directory.
 */
#include "codePageLib.h"
#include "enetLib.h"
#include "objLib.h"
#include "symLib.h"
#include "sysSymTbl.h"
#include "vxLoadLibrary.h"
#include "vxSymbolsTest.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

// The table hands out plain data pointers, so function addresses are converted to the same form
// before they are compared.
void* Address(VX_LOAD_LIBRARY_FUNC f) {
    return reinterpret_cast<void*>(f);
}

// Looked up while the test executable's statics are initialised, before main.
struct EarlyLookup {
    STATUS status = ERROR;
    void* value = nullptr;
    EarlyLookup() {
        SYM_TYPE type = 0;
        status = symFindByName(sysSymTbl, "VxLoadLibraryFromPath", &value, &type);
    }
};
// The order of static initialisers across source files is not fixed by the language. This lookup
// can be relied on only if the platform names do not wait for another file's constructor.
EarlyLookup g_early;

// Tells whether the name was found, not whether its value is non-null. The two differ for a symbol
// added with a null value.
bool Find(const char* name, void** value) {
    SYM_TYPE type = 0;
    return symFindByName(sysSymTbl, name, value, &type) == OK;
}

std::string SystemDirectory() {
    return zuRtHostPath("/c/zu-rt/system");
}

std::string ModulePath(const char* file) {
    return SystemDirectory() + "/" + file;
}

TEST(SymbolTable, ThePlatformNamesAreThereBeforeAnyStaticInitialiser) {
    EXPECT_EQ(OK, g_early.status);
    EXPECT_EQ(Address(&VxLoadLibraryFromPath), g_early.value);

    struct {
        const char* name;
        void* value;
    } const names[] = {
        {"VxLoadLibraryFromPath", Address(&VxLoadLibraryFromPath)},
        {"VxFreeLibrary", reinterpret_cast<void*>(&VxFreeLibrary)},
        {"MultiByteToWideChar", reinterpret_cast<void*>(&MultiByteToWideChar)},
        {"WideCharToMultiByte", reinterpret_cast<void*>(&WideCharToMultiByte)},
        {"enetGetNetworkDeviceCount", reinterpret_cast<void*>(&enetGetNetworkDeviceCount)},
        {"enetGetMACAddressByIndex", reinterpret_cast<void*>(&enetGetMACAddressByIndex)},
        {"enetGetIPAddressByIndex", reinterpret_cast<void*>(&enetGetIPAddressByIndex)},
    };
    for (const auto& n : names) {
        void* value = nullptr;
        SYM_TYPE type = 0;
        ASSERT_EQ(OK, symFindByName(sysSymTbl, n.name, &value, &type)) << n.name;
        EXPECT_EQ(n.value, value) << n.name;
        // The type also carries other bits, such as those for text or data, so the flag is masked
        // out rather than compared.
        EXPECT_NE(0, type & SYM_GLOBAL) << n.name;
    }
}

TEST(SymbolTable, AMissingNameLeavesTheOutputsAlone) {
    // Its own address is a value that no symbol can have, so a lookup that cleared or changed the
    // output would show. The type starts with an unusual value for the same reason.
    void* value = &value;
    SYM_TYPE type = 0x5A;
    errno = 0;
    EXPECT_EQ(ERROR, symFindByName(sysSymTbl, "zuVxTestNoSuchName", &value, &type));
    EXPECT_EQ(S_symLib_SYMBOL_NOT_FOUND, errno);
    EXPECT_EQ(&value, value);
    EXPECT_EQ(0x5A, type);

    // Another table, or no name or outputs, is refused.
    EXPECT_EQ(ERROR, symFindByName(nullptr, "VxFreeLibrary", &value, &type));
    EXPECT_EQ(S_objLib_OBJ_ID_ERROR, errno);
    EXPECT_EQ(ERROR, symFindByName(sysSymTbl, nullptr, &value, &type));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(ERROR, symFindByName(sysSymTbl, "VxFreeLibrary", nullptr, &type));
    EXPECT_EQ(ERROR, symAdd(nullptr, "x", nullptr, SYM_DATA));
    // The refused calls above must leave the output as untouched as the missing name did.
    EXPECT_EQ(&value, value);
}

TEST(SymbolTable, TheNewestAddedNameIsFoundFirst) {
    int first = 1;
    int second = 2;
    void* value = nullptr;
    // Both entries stay in the table under one name; the second hides the first but does not
    // replace it.
    ASSERT_EQ(OK, symAdd(sysSymTbl, "zuVxTestAdded", &first, SYM_GLOBAL | SYM_DATA));
    ASSERT_EQ(OK, symAdd(sysSymTbl, "zuVxTestAdded", &second, SYM_GLOBAL | SYM_DATA));
    SYM_TYPE type = 0;
    ASSERT_EQ(OK, symFindByName(sysSymTbl, "zuVxTestAdded", &value, &type));
    EXPECT_EQ(&second, value);
    EXPECT_EQ(SYM_GLOBAL | SYM_DATA, type);

    // Removal takes away the newest entry, which uncovers the first one. The second removal
    // empties the name and the third has nothing left to remove.
    ASSERT_EQ(OK, symRemove(sysSymTbl, "zuVxTestAdded"));
    ASSERT_TRUE(Find("zuVxTestAdded", &value));
    EXPECT_EQ(&first, value);
    ASSERT_EQ(OK, symRemove(sysSymTbl, "zuVxTestAdded"));
    EXPECT_FALSE(Find("zuVxTestAdded", &value));
    EXPECT_EQ(ERROR, symRemove(sysSymTbl, "zuVxTestAdded"));

    // An added name hides a platform name, with a null value that still counts as found.
    ASSERT_EQ(OK, symAdd(sysSymTbl, "VxFreeLibrary", nullptr, SYM_GLOBAL | SYM_TEXT));
    // Not null, so the null seen below must have been written by the lookup.
    value = &value;
    EXPECT_TRUE(Find("VxFreeLibrary", &value));
    EXPECT_EQ(nullptr, value);
    // Only the added entry goes. The platform's own one was hidden all along and is found again.
    ASSERT_EQ(OK, symRemove(sysSymTbl, "VxFreeLibrary"));
    ASSERT_TRUE(Find("VxFreeLibrary", &value));
    EXPECT_EQ(reinterpret_cast<void*>(&VxFreeLibrary), value);
}

TEST(SymbolTable, AnAbsentNameIsNotFoundWhereverItComesFrom) {
    int data = 0;
    ASSERT_EQ(OK, symAdd(sysSymTbl, "zuVxTestHidden", &data, SYM_DATA));
    // The mark works on an added name and on a platform name alike, and the entries survive it:
    // both are found again once it is lifted.
    vxtest::symbolAbsent("zuVxTestHidden", true);
    vxtest::symbolAbsent("VxLoadLibraryFromPath", true);
    void* value = nullptr;
    EXPECT_FALSE(Find("zuVxTestHidden", &value));
    EXPECT_FALSE(Find("VxLoadLibraryFromPath", &value));
    // The marks must be lifted before the test ends, or later lookups of the platform name in this
    // process would fail.
    vxtest::symbolAbsent("zuVxTestHidden", false);
    vxtest::symbolAbsent("VxLoadLibraryFromPath", false);
    EXPECT_TRUE(Find("zuVxTestHidden", &value));
    EXPECT_EQ(&data, value);
    EXPECT_TRUE(Find("VxLoadLibraryFromPath", &value));
    // The entry points to a local variable, so it must not outlive this function.
    symRemove(sysSymTbl, "zuVxTestHidden");
}

using ValueFunction = int (*)();

TEST(ModuleLoader, EachLoadHasAHandleOfItsOwn) {
    const std::string path = ModulePath("zu_vxtest_module.out");
    void* value = nullptr;
    // The name must be unknown at first, otherwise finding it later would prove nothing about the
    // load.
    ASSERT_FALSE(Find("zuVxTestModuleValue", &value));
    // Other cases load modules too, so the totals are compared as differences from this reading.
    const vxtest::LibraryCounts before = vxtest::libraryCounts();

    const VX_LIBRARY_HANDLE first = VxLoadLibraryFromPath(path.c_str(), 0);
    ASSERT_NE(0u, first) << path;
    const VX_LIBRARY_HANDLE second = VxLoadLibraryFromPath(path.c_str(), 0);
    ASSERT_NE(0u, second);
    // One file loaded twice gives two handles, and its open count is 2. Each handle has to be
    // freed separately.
    EXPECT_NE(first, second);
    EXPECT_EQ(2u, vxtest::libraryOpenCount(path.c_str()));
    EXPECT_EQ(before.loads + 2, vxtest::libraryCounts().loads);

    ASSERT_TRUE(Find("zuVxTestModuleValue", &value));
    // The address is called while both loads still hold the module; after the last free it might
    // point to unmapped code.
    EXPECT_EQ(41, reinterpret_cast<ValueFunction>(value)());

    // The module stays while a load holds it. (Whether the process unmaps it after the last
    // free is the dynamic loader's affair: the sanitizers keep modules mapped.)
    EXPECT_EQ(OK, VxFreeLibrary(first, 0));
    EXPECT_TRUE(Find("zuVxTestModuleValue", &value));
    EXPECT_EQ(1u, vxtest::libraryOpenCount(path.c_str()));
    EXPECT_EQ(OK, VxFreeLibrary(second, 0));
    EXPECT_EQ(0u, vxtest::libraryOpenCount(path.c_str()));

    // A handle that is no longer loaded, and one never given, are refused.
    errno = 0;
    EXPECT_EQ(ERROR, VxFreeLibrary(first, 0));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(ERROR, VxFreeLibrary(0, 0));
    const vxtest::LibraryCounts after = vxtest::libraryCounts();
    // Four frees were tried, but the two refused ones are not counted, so the total rises by 2.
    EXPECT_EQ(before.frees + 2, after.frees);
    EXPECT_EQ(before.open, after.open);
}

TEST(ModuleLoader, WhatCannotBeLoadedGivesNoHandle) {
    const std::string notAModule = ModulePath("not_a_module.out");
    // The temporary stream closes at the end of the statement, so the loader finds a complete
    // file. It exists but is no module, which separates ENOEXEC from ENOENT.
    std::ofstream(notAModule) << "just text\n";
    struct {
        std::string path;
        int error;
    } const cases[] = {
        {ModulePath("no_such_module.out"), ENOENT},
        {notAModule, ENOEXEC},
        {ModulePath("zu_vxtest_needy.out"), ENOEXEC}, // needs a name nothing provides
        {"", EINVAL},
    };
    const vxtest::LibraryCounts before = vxtest::libraryCounts();
    for (const auto& c : cases) {
        errno = 0;
        EXPECT_EQ(0u, VxLoadLibraryFromPath(c.path.c_str(), 0)) << c.path;
        EXPECT_EQ(c.error, errno) << c.path;
    }
    EXPECT_EQ(0u, VxLoadLibraryFromPath(nullptr, 0));
    // Failed attempts do not count as loads.
    EXPECT_EQ(before.loads, vxtest::libraryCounts().loads);
    void* value = nullptr;
    // A module refused for an unresolved name must not leave its own symbols in the table.
    EXPECT_FALSE(Find("zuVxTestNeedyValue", &value));
}

TEST(ModuleLoader, ANameWithoutDirectoryIsAFileOfTheCurrentDirectory) {
    char saved[4096];
    ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
    ASSERT_EQ(0, chdir(SystemDirectory().c_str()));
    const VX_LIBRARY_HANDLE handle = VxLoadLibraryFromPath("zu_vxtest_module.out", 0);
    // The old directory is restored before the handle is checked, so a failed load cannot leave
    // later tests running in the wrong directory.
    ASSERT_EQ(0, chdir(saved));
    ASSERT_NE(0u, handle);
    EXPECT_EQ(OK, VxFreeLibrary(handle, 0));
}

} // namespace
