/*
 * Keeps class definitions in one list that addClass() fills and getClass() searches from the
 * front, making a new class object on each call that finds the name.
 */
#include "zu/kestro/mdf/MonadLibrary.h"

namespace zu {
namespace kestro {
namespace mdf {

MonadLibrary::MonadLibrary() = default;

MonadLibrary::~MonadLibrary() = default;

bool MonadLibrary::addClass(MonadClassDef* def) {
    if (def == nullptr) {
        return false;
    }
    // Refusing "SUM" after "Sum" leaves at most one entry for getClass() to match.
    for (const MonadClassDef* entry : m_classes) {
        if (entry->getName().equalsNoCase(def->getName())) {
            return false;
        }
    }
    m_classes.push_back(def);
    return true;
}

monad::IMonadClass* MonadLibrary::getClass(const zu::vor::WideString& name) {
    for (const MonadClassDef* entry : m_classes) {
        if (entry->getName().equalsNoCase(name)) {
            return entry->newClass();
        }
    }
    return nullptr;
}

zu::vor::Vector<zu::vor::WideString> MonadLibrary::getClassNames() {
    zu::vor::Vector<zu::vor::WideString> names;
    names.reserve(m_classes.size());
    for (const MonadClassDef* entry : m_classes) {
        names.push_back(entry->getName());
    }
    return names;
}

void MonadLibrary::release() {
    for (MonadClassDef* entry : m_classes) {
        delete entry;
    }
    m_classes.clear();
    // The library must have been made with new, and no member may be touched after this.
    delete this;
}

} // namespace mdf
} // namespace kestro
} // namespace zu
