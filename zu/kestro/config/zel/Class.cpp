/*
 * Maps the fields of a stored class record to properties of one storage object. Getters and
 * setters keep no state of their own: each hands the object's interface and a property number to a
 * shared helper, so a setter writes to the object at once and a getter reads it again. A new
 * record starts in create, which makes the object under the class id, and copy fills one record
 * from another through the same getters and setters.
 */
#include "zu/kestro/config/zel/Class.h"

#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/WrapperCalls.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {
const char* const k_SourceFile = "zu/kestro/config/zel/Class";
} // namespace

Class Class::create(Configuration& configuration) {
    return Class(Object::create(configuration, KstClassID));
}

vor::WideString Class::getName() const {
    return GetString(getInterface(), property::k_ClassName);
}

void Class::setName(const vor::WideString& name) {
    SetText(getInterface(), property::k_ClassName, name, {k_SourceFile, __LINE__});
}

vor::WideString Class::getLibraryPath() const {
    return GetString(getInterface(), property::k_ClassLibrary);
}

void Class::setLibraryPath(const vor::WideString& path) {
    SetText(getInterface(), property::k_ClassLibrary, path, {k_SourceFile, __LINE__});
}

vor::WideString Class::getInfoName() const {
    return GetString(getInterface(), property::k_ClassInfoName);
}

void Class::setInfoName(const vor::WideString& name) {
    SetText(getInterface(), property::k_ClassInfoName, name, {k_SourceFile, __LINE__});
}

vor::Vector<vor::WideString> Class::getInfoStrings() const {
    vor::Vector<vor::WideString> texts;
    GetStringArray(getInterface(), property::k_ClassTexts, texts);
    return texts;
}

void Class::setInfoStrings(const vor::Vector<vor::WideString>& texts) {
    SetStringArray(getInterface(), property::k_ClassTexts, texts);
}

std::uint32_t Class::getInfoNumber() const {
    return GetNumber(getInterface(), property::k_ClassNumber, {k_SourceFile, __LINE__});
}

void Class::setInfoNumber(std::uint32_t number) {
    SetNumber(getInterface(), property::k_ClassNumber, number, {k_SourceFile, __LINE__});
}

// refreshID runs before the five fields are written. Each field is read from the source and stored
// in turn, with no rollback: if setInfoName throws, the destination already has the new name and
// texts.
void Class::copy(const Class& source, Configuration&, Class& destination) {
    destination.refreshID();
    destination.setName(source.getName());
    destination.setInfoStrings(source.getInfoStrings());
    destination.setInfoName(source.getInfoName());
    destination.setInfoNumber(source.getInfoNumber());
    destination.setLibraryPath(source.getLibraryPath());
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
