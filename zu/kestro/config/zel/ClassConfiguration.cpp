/*
 * Stores a class name next to a variant value in one storage object. The name travels as text and
 * the value through the VarData helpers, and both go directly to the object without a cached copy.
 * A caller gets a new object from create, or fills an existing one with copy.
 */
#include "zu/kestro/config/zel/ClassConfiguration.h"

#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/WrapperCalls.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {
const char* const k_SourceFile = "zu/kestro/config/zel/ClassConfiguration";
} // namespace

ClassConfiguration ClassConfiguration::create(Configuration& configuration) {
    return ClassConfiguration(Object::create(configuration, KstClassConfigurationID));
}

vor::WideString ClassConfiguration::getClassName() const {
    return GetString(getInterface(), property::k_ClassConfigurationName);
}

void ClassConfiguration::setClassName(const vor::WideString& name) {
    SetText(getInterface(), property::k_ClassConfigurationName, name, {k_SourceFile, __LINE__});
}

VarData ClassConfiguration::getValue() const {
    return GetVarData(getInterface(), property::k_ClassConfigurationValue);
}

void ClassConfiguration::setValue(const VarData& value) {
    SetVarData(getInterface(), property::k_ClassConfigurationValue, value);
}

void ClassConfiguration::copy(const ClassConfiguration& source, Configuration&,
                              ClassConfiguration& destination) {
    destination.refreshID();
    destination.setClassName(source.getClassName());
    // The source value is read before anything is written, so if that read throws, the destination
    // has the new class name but still its earlier value.
    destination.setValue(source.getValue());
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
