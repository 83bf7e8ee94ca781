// Reference and reference-list properties moved between the store and the object wrappers
// (Object or a class derived from it without fields of its own). Each wrapper made here holds
// one reference of its own; every reference the store hands out in an array is released, also
// when an exception ends the walk. Engine thread; no state between calls.
#pragma once

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/HandedArray.h"
#include "zu/kestro/config/zel/Object.h"
#include "zu/kestro/config/zel/ZELException.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Vector.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

using ObjectVector = vor::Vector<Object>;

namespace references {

inline void ReleaseHanded(IzelObject* object) {
    object->Release();
}

using HandedObjects = HandedArray<IzelObject, ReleaseHanded>;

// Wraps the first count entries in order, each after the other; a null entry is refused by the
// wrapper with InvalidArgument.
template <class T>
void Append(HandedObjects& array, std::uint32_t count, vor::Vector<T>& vector) {
    vector.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        {
            const T wrapper(array[i]);
            vector.push_back(wrapper);
        }
        array.giveBack(i);
    }
}

// The count pass, then, when there are entries, the fill pass. The store may report more than
// the capacity it was given (another client can add entries between the calls): no more than
// the capacity is read.
template <class T, class Read>
void Fill(vor::Vector<T>& vector, Read read) {
    std::uint32_t count = 0;
    read(0u, nullptr, count);
    if (count == 0)
        return;
    const std::uint32_t capacity = count;
    HandedObjects array(capacity);
    read(capacity, array.data(), count);
    Append(array, count < capacity ? count : capacity, vector);
}

} // namespace references

// The object of a reference property. NotFound when it holds none.
template <class T>
T _GetReference(const ObjectHolder& holder, std::uint32_t prop) {
    static const char* const k_SourceFile = "zu/kestro/config/zel/_GetReference";
    try {
        const ObjectHolder referenced = checked::GetReference(holder.get(), prop);
        if (!referenced)
            throw vor::exception::NotFound(k_SourceFile, __LINE__);
        return T(referenced.get());
    } catch (const CzelException& e) {
        ThrowConverted(e, k_SourceFile, __LINE__);
    }
}

// Appends the objects of a reference list, in the store's order, through the plain list call.
template <class T>
void GetReferenceArray(const ObjectHolder& holder, std::uint32_t prop, vor::Vector<T>& vector) {
    try {
        references::Fill(vector, [&](std::uint32_t capacity, IzelObject** objects, std::uint32_t& count) {
            checked::GetReferenceArray(holder.get(), prop, capacity, objects, count);
        });
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/GetReferenceArray", __LINE__);
    }
}

// The same through the store's faster list interface when the object offers it (the class id
// is that of the element kind), else through the plain call.
template <class T>
void GetReferenceArray(const ObjectHolder& holder, const vor::Guid& classId, std::uint32_t prop,
                       vor::Vector<T>& vector) {
    void* fast = nullptr;
    if (!holder || holder->QueryInterface(IID_IzelFastObject, &fast) < 0 || fast == nullptr) {
        GetReferenceArray(holder, prop, vector);
        return;
    }
    const ZelPtr<IzelFastObject> fastObject =
        ZelPtr<IzelFastObject>::adopt(static_cast<IzelFastObject*>(fast));
    try {
        references::Fill(vector, [&](std::uint32_t capacity, IzelObject** objects, std::uint32_t& count) {
            checked::GetReferenceArray(fastObject.get(), prop, capacity, classId, objects, count);
        });
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/GetReferenceArray", __LINE__);
    }
}

// Writes the vector's objects, in order, as the reference list; no reference is taken for the
// array.
template <class T>
void _SetReferenceArray(const ObjectHolder& holder, std::uint32_t prop, const vor::Vector<T>& vector) {
    try {
        const std::uint32_t n = vector.size();
        std::unique_ptr<IzelObject*[]> objects(new IzelObject*[n]);
        for (std::uint32_t i = 0; i < n; ++i)
            objects[i] = vector[i].getInterface().get();
        checked::SetReferenceArray(holder.get(), prop, n, objects.get());
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/_SetReferenceArray", __LINE__);
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
