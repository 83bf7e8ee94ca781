// Whole reference lists handed to the dispatchers: the copies of every element, in list order,
// and the removal of every element.
#pragma once

#include "zu/kestro/config/zel/Object.h"
#include "zu/vor/Vector.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

template <class T>
vor::Vector<T> CopiesOf(const vor::Vector<T>& sources, Configuration& target) {
    vor::Vector<T> copies;
    for (const T& source : sources)
        copies.push_back(T(copyObject(source, target)));
    return copies;
}

template <class T>
void RemoveEach(vor::Vector<T> objects) {
    for (T& object : objects)
        removeObject(object);
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
