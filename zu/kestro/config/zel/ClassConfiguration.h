// The configuration value of one monad class in a project: a class name and a variant value.
// Engine thread.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/zel/Object.h"
#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class ClassConfiguration : public Object {
public:
    explicit ClassConfiguration(IzelObject* object) : Object(object) {}
    explicit ClassConfiguration(const Object& object) : Object(object) {}

    static ClassConfiguration create(Configuration& configuration);

    vor::WideString getClassName() const;
    void setClassName(const vor::WideString& name);
    // The cleared value for an empty blob.
    VarData getValue() const;
    void setValue(const VarData& value);

    // The class name and the value.
    static void copy(const ClassConfiguration& source, Configuration& target,
                     ClassConfiguration& destination);
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
