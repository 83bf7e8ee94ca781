/*
 * Hands a list of texts to the store as a count and an array of pointers, converting a failed
 * store call.
 */
#include "zu/kestro/config/zel/Properties.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/ZELException.h"

#include <memory>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

void SetStringArray(const ObjectHolder& object, std::uint32_t prop,
                    const vor::Vector<vor::WideString>& texts) {
    try {
        const std::uint32_t n = texts.size();
        // The array borrows the characters of texts, which must stay unchanged until the store
        // call returns. An empty list allocates nothing and passes count 0 with a null array.
        std::unique_ptr<const char16_t*[]> array;
        if (n > 0) {
            array.reset(new const char16_t*[n]);
            for (std::uint32_t i = 0; i < n; ++i)
                array[i] = texts[i].c_str();
        }
        checked::SetStringArray(object.get(), prop, n, array.get());
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/SetStringArray", __LINE__);
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
