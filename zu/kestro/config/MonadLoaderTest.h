// For tests only, never called by product code.
//
// Enters a library of the test's own (no module) into a loader after its start, as loading a
// library file would: its classes registered under path, the first registration of a name kept,
// the library released with the loader.
#pragma once

#include "zu/kestro/config/MonadLoader.h"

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
};

} // namespace config
} // namespace kestro
} // namespace zu
