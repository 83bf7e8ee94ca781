// The registry of every monad class the engine can instantiate: the library built into the engine,
// then every "*.mnd" library of the system directory, each kept loaded for the registry's life,
// and the class objects they hand out under their names.
//
// Names are compared without regard to ASCII case; the first class registered under a name keeps
// it, so the built-in "Tag" cannot be replaced by a file and, among files, the one the directory
// lists first wins. A file whose library cannot be made for an operating-system reason (no entry
// function, no module loader) is skipped without a word: it costs only itself.
//
// Threads: the message thread only; no lock.
#pragma once

#include "zu/kestro/MonadLibrary.h"
#include "zu/kestro/config/MonadClassRecord.h"
#include "zu/kestro/config/NameOrder.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <list>
#include <map>
#include <memory>

class VarData;

namespace zu {
namespace kestro {

namespace monad {
class IMonad;
class IMonadClass;
class IMonadRx;
} // namespace monad

namespace config {

struct MonadLoaderTestAccess;

class MonadLoader {
public:
    // The label of the built-in library's classes; no file is opened under it.
    static const zu::vor::WideString& builtInLibraryPath();

    // Loads and registers every library. Any exception but the OS failure of one file's library
    // leaves the constructor, which first releases the classes and libraries it had.
    MonadLoader();
    // Releases every class in registry order, then each library (before its module goes) in
    // load order. Every monad of the classes must be gone before.
    ~MonadLoader();

    MonadLoader(const MonadLoader&) = delete;
    MonadLoader& operator=(const MonadLoader&) = delete;

    // The class registered under name (any case), or null; still the loader's.
    monad::IMonadClass* findClass(const zu::vor::WideString& name) const;
    // The class's newClassMonad (classMonad true) or newMonad of the three arguments, its answer
    // as given (null included). An unregistered name throws NotFound2 "Not found: <name>".
    monad::IMonad* newMonad(const zu::vor::WideString& className, monad::IMonadRx* host,
                            const VarData& attributes, const VarData& state, bool classMonad);
    // Replaces names by the registered names, in registry order, of the classes whose description
    // (asked anew) wants a monad in the process "System".
    void getClassMonadNames(zu::vor::Vector<zu::vor::WideString>& names);
    // Appends one record per class, in registry order, to records, after reserving a capacity of
    // as many records as there are classes.
    void getClassInfo(zu::vor::Vector<MonadClassRecord>& records);

    // The libraries in load order, the built-in one (without module) first.
    using LibraryList = std::list<std::unique_ptr<MonadLibrary>>;
    const LibraryList& getLibraries() const noexcept { return m_libraries; }

private:
    friend struct MonadLoaderTestAccess;

    struct Entry {
        monad::IMonadClass* monadClass;
        zu::vor::WideString libraryPath;
    };
    using Registry = std::map<zu::vor::WideString, Entry, NameLess>;

    void load();
    // Registers the classes of library under path; a name already there keeps its class and the
    // offered one is released at once.
    void addLibrary(MonadLibrary& library, const zu::vor::WideString& path);
    // Every class, then every library; the registry and the list are empty after.
    void releaseAll() noexcept;

    Registry m_registry;
    LibraryList m_libraries;
};

} // namespace config
} // namespace kestro
} // namespace zu
