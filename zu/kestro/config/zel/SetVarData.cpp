/*
 * Writes a variable-typed value into a property's blob as serialized bytes, converting a failed
 * store call.
 */
#include "zu/kestro/config/zel/Properties.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/ZELException.h"
#include "zu/vor/AutoBuffer.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

void SetVarData(const ObjectHolder& object, std::uint32_t prop, const VarData& value) {
    try {
        // The blob is fetched before the value is serialized, so a property that yields no blob
        // fails before the buffer is filled.
        const ZelPtr<IzelBlob> blob = checked::GetBlob(object.get(), prop);
        vor::AutoBuffer buffer;
        value.appendTo(buffer, false);
        checked::SetBytes(blob.get(), buffer.size(), buffer.data());
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/SetVarData", __LINE__);
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
