// The description of an attribute set, attribute by attribute. A class is the browser of its
// monads' attribute sets; getClassAttributeBrowser gives the one of its class-level set.
//
// Declaration order is the order of the virtual table slots, which monad libraries built apart
// rely on. There is no destructor slot: nothing is deleted through this interface.
#pragma once

#include "zu/kestro/monad/AttributeInfo.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

namespace zu {
namespace kestro {
namespace monad {

class IAttributeBrowser {
public:
    // The attribute at path; the empty path describes the whole set.
    virtual AttributeInfo getAttributeInfo(const zu::vor::Vector<zu::vor::WideString>& path) = 0;

protected:
    ~IAttributeBrowser() = default;
};

} // namespace monad
} // namespace kestro
} // namespace zu
