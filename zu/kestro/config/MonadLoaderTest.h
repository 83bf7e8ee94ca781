// For tests only, never called by product code.
//
// Enters a library of the test's own (no module) into a loader after its start, as loading a
// library file would: its classes registered under path, the first registration of a name kept,
// the library released with the loader.
#pragma once

#include "zu/kestro/config/MonadLoader.h"
#include "zu/kestro/monad/IMonadClass.h"

#include <memory>

namespace zu {
namespace kestro {
namespace config {

struct MonadLoaderTestAccess {
    static void addLibrary(MonadLoader& loader, monad::IMonadLibrary* library,
                           const zu::vor::WideString& path) {
        loader.m_libraries.push_back(std::unique_ptr<MonadLibrary>(new MonadLibrary(library)));
        loader.addLibrary(*loader.m_libraries.back(), path);
    }
    // Puts a class of the test's own under name (registered there or not), released with the
    // loader; a class registered there before is released at once.
    static void replaceClass(MonadLoader& loader, const zu::vor::WideString& name,
                             monad::IMonadClass* monadClass) {
        MonadLoader::Registry::iterator found = loader.m_registry.find(name);
        if (found == loader.m_registry.end()) {
            loader.m_registry.emplace(name, MonadLoader::Entry{monadClass, zu::vor::WideString(u"/test")});
            return;
        }
        found->second.monadClass->release();
        found->second.monadClass = monadClass;
    }
};

} // namespace config
} // namespace kestro
} // namespace zu
