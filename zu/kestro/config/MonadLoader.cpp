#include "zu/kestro/config/MonadLoader.h"

#include "zu/kestro/EngineSettings.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/monad/IMonadClass.h"
#include "zu/monads/tag/MonadLibrary.h"
#include "zu/vor/Exception.h"
#include "zu/vor/NumericCast.h"
#include "zu/vor/osdep/FindFiles.h"
#include "zu/vor/osdep/OSException.h"
#include "zu/vor/osdep/Path.h"

#include <utility>

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/MonadLoader";

using zu::vor::WideString;

// A class's release at teardown: a failure is reported and the teardown goes on.
void ReleaseClass(monad::IMonadClass* monadClass) noexcept {
    main::ReportingFailures(k_SourceFile, __LINE__, [monadClass] { monadClass->release(); });
}

} // namespace

const WideString& MonadLoader::builtInLibraryPath() {
    static const WideString path(u"/zu-rt/system/kestrort.out");
    return path;
}

MonadLoader::MonadLoader() {
    // The destructor does not run for a constructor that throws: what was registered and loaded
    // goes here, classes before the code of their libraries.
    try {
        load();
    } catch (...) {
        releaseAll();
        throw;
    }
}

MonadLoader::~MonadLoader() {
    releaseAll();
}

void MonadLoader::load() {
    // The allocation of the handle comes before the entry's call, so the library cannot be lost.
    m_libraries.push_back(std::unique_ptr<MonadLibrary>(new MonadLibrary(zu_monads_tag_NewMonadLibrary())));
    addLibrary(*m_libraries.back(), builtInLibraryPath());

    const zu::vor::Vector<WideString> paths = zu::vor::osdep::FindFiles().find(
        zu::vor::osdep::JoinPath(GetSystemDirectory(), WideString(u"*.mnd")));
    for (const WideString& path : paths) {
        std::unique_ptr<MonadLibrary> library;
        try {
            library.reset(new MonadLibrary(path));
        } catch (const zu::vor::osdep::OSException&) {
            // Not a monad library this system can load (no entry, no module loader): its
            // classes simply do not exist.
            continue;
        }
        m_libraries.push_back(std::move(library));
        addLibrary(*m_libraries.back(), path);
    }
}

void MonadLoader::addLibrary(MonadLibrary& library, const WideString& path) {
    const zu::vor::Vector<WideString> names = library.getClassNames();
    for (const WideString& name : names) {
        monad::IMonadClass* monadClass = library.getClass(name);
        if (monadClass == nullptr) {
            continue;
        }
        bool registered = false;
        try {
            registered = m_registry.emplace(name, Entry{monadClass, path}).second;
        } catch (...) {
            monadClass->release();
            throw;
        }
        if (!registered) {
            monadClass->release();
        }
    }
}

void MonadLoader::releaseAll() noexcept {
    for (Registry::value_type& entry : m_registry) {
        ReleaseClass(entry.second.monadClass);
        entry.second.monadClass = nullptr;
    }
    // Each handle releases its library and then unloads its module.
    while (!m_libraries.empty()) {
        m_libraries.pop_front();
    }
    m_registry.clear();
}

monad::IMonadClass* MonadLoader::findClass(const WideString& name) const {
    const Registry::const_iterator found = m_registry.find(name);
    return found == m_registry.end() ? nullptr : found->second.monadClass;
}

monad::IMonad* MonadLoader::newMonad(const WideString& className, monad::IMonadRx* host,
                                     const VarData& attributes, const VarData& state, bool classMonad) {
    monad::IMonadClass* monadClass = findClass(className);
    if (monadClass == nullptr) {
        throw zu::vor::exception::NotFound2(zu::vor::NarrowString(className), k_SourceFile, __LINE__);
    }
    return classMonad ? monadClass->newClassMonad(host, attributes, state)
                      : monadClass->newMonad(host, attributes, state);
}

void MonadLoader::getClassMonadNames(zu::vor::Vector<WideString>& names) {
    names.clear();
    for (const Registry::value_type& entry : m_registry) {
        if (entry.second.monadClass->getClassInfo().systemInstance) {
            names.push_back(entry.first);
        }
    }
}

void MonadLoader::getClassInfo(zu::vor::Vector<MonadClassRecord>& records) {
    records.reserve(zu::vor::NumericCast<std::uint32_t>(m_registry.size()));
    for (const Registry::value_type& entry : m_registry) {
        records.push_back(
            MonadClassRecord{entry.first, entry.second.libraryPath, entry.second.monadClass->getClassInfo()});
    }
}

} // namespace config
} // namespace kestro
} // namespace zu
