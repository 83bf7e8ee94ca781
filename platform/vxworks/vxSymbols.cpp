// The system symbol table.
//
// A lookup searches, in order: the names entered with symAdd (newest first), the platform's
// own names, and the global names of every module loaded into the process (the process-wide
// dynamic symbol search, which finds a name in any module loaded with global visibility). A
// name made absent by a test is not found at all. Nothing here needs a static initialiser:
// the state is built by the first call, so lookups from other files' static initialisers work.
#include "sysSymTbl.h"

#include "codePageLib.h"
#include "enetLib.h"
#include "objLib.h"
#include "vxLoadLibrary.h"
#include "vxSymbolsTest.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

struct zuVxSymbolTable {
    int unused;
};

namespace {

zuVxSymbolTable g_systemTable = {0};

struct Entry {
    std::string name;
    void* value;
    SYM_TYPE type;
};

struct Table {
    std::mutex m;
    std::vector<Entry> added;        // symAdd, oldest first
    std::vector<std::string> absent; // made absent by tests
};

std::vector<std::string> SplitNames(const char* list) {
    std::vector<std::string> names;
    std::string current;
    for (const char* p = list; *p != '\0'; ++p) {
        if (*p == ',') {
            if (!current.empty()) {
                names.push_back(current);
            }
            current.clear();
        } else {
            current.push_back(*p);
        }
    }
    if (!current.empty()) {
        names.push_back(current);
    }
    return names;
}

// Built by the first call and never destroyed: usable from static initialisers and exit.
Table& table() {
    static Table* t = [] {
        Table* created = new Table;
        if (const char* list = std::getenv("ZU_VX_ABSENT_SYMBOLS")) {
            created->absent = SplitNames(list);
        }
        return created;
    }();
    return *t;
}

template <typename F>
void* Address(F f) {
    return reinterpret_cast<void*>(f);
}

// The names the platform itself provides.
bool FindPlatformName(const char* name, void** value) {
    struct Name {
        const char* name;
        void* value;
    };
    static const Name names[] = {
        {"VxLoadLibraryFromPath", Address(&VxLoadLibraryFromPath)},
        {"VxFreeLibrary", Address(&VxFreeLibrary)},
        {"MultiByteToWideChar", Address(&MultiByteToWideChar)},
        {"WideCharToMultiByte", Address(&WideCharToMultiByte)},
        {"enetGetNetworkDeviceCount", Address(&enetGetNetworkDeviceCount)},
        {"enetGetMACAddressByIndex", Address(&enetGetMACAddressByIndex)},
        {"enetGetIPAddressByIndex", Address(&enetGetIPAddressByIndex)},
    };
    for (const Name& n : names) {
        if (std::strcmp(n.name, name) == 0) {
            *value = n.value;
            return true;
        }
    }
    return false;
}

// A name of a loaded module. A defined name whose address is null is told apart from a
// missing one by the loader's error report.
bool FindModuleName(const char* name, void** value) {
    dlerror();
    void* address = dlsym(RTLD_DEFAULT, name);
    if (address == nullptr && dlerror() != nullptr) {
        return false;
    }
    *value = address;
    return true;
}

bool IsSystemTable(SYMTAB_ID id) {
    if (id != &g_systemTable) {
        errno = S_objLib_OBJ_ID_ERROR;
        return false;
    }
    return true;
}

} // namespace

SYMTAB_ID sysSymTbl = &g_systemTable;

extern "C" STATUS symFindByName(SYMTAB_ID id, const char* name, void** value, SYM_TYPE* type) {
    if (!IsSystemTable(id)) {
        return ERROR;
    }
    if (name == nullptr || value == nullptr || type == nullptr) {
        errno = EINVAL;
        return ERROR;
    }
    Table& t = table();
    void* found = nullptr;
    SYM_TYPE foundType = SYM_GLOBAL | SYM_TEXT;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(t.m);
        if (std::find(t.absent.begin(), t.absent.end(), name) != t.absent.end()) {
            errno = S_symLib_SYMBOL_NOT_FOUND;
            return ERROR;
        }
        for (auto it = t.added.rbegin(); it != t.added.rend(); ++it) {
            if (it->name == name) {
                found = it->value;
                foundType = it->type;
                known = true;
                break;
            }
        }
    }
    if (!known) {
        known = FindPlatformName(name, &found);
    }
    if (!known) {
        known = FindModuleName(name, &found);
        foundType = SYM_GLOBAL;
    }
    if (!known) {
        errno = S_symLib_SYMBOL_NOT_FOUND;
        return ERROR;
    }
    *value = found;
    *type = foundType;
    return OK;
}

extern "C" STATUS symAdd(SYMTAB_ID id, const char* name, void* value, SYM_TYPE type) {
    if (!IsSystemTable(id)) {
        return ERROR;
    }
    if (name == nullptr) {
        errno = EINVAL;
        return ERROR;
    }
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.m);
    t.added.push_back(Entry{name, value, type});
    return OK;
}

extern "C" STATUS symRemove(SYMTAB_ID id, const char* name) {
    if (!IsSystemTable(id)) {
        return ERROR;
    }
    if (name == nullptr) {
        errno = EINVAL;
        return ERROR;
    }
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.m);
    for (auto it = t.added.rbegin(); it != t.added.rend(); ++it) {
        if (it->name == name) {
            t.added.erase(std::next(it).base());
            return OK;
        }
    }
    errno = S_symLib_SYMBOL_NOT_FOUND;
    return ERROR;
}

namespace vxtest {

void symbolAbsent(const char* name, bool absent) {
    if (name == nullptr) {
        return;
    }
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.m);
    auto it = std::find(t.absent.begin(), t.absent.end(), name);
    if (absent && it == t.absent.end()) {
        t.absent.push_back(name);
    } else if (!absent && it != t.absent.end()) {
        t.absent.erase(it);
    }
}

} // namespace vxtest
