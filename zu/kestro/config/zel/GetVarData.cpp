/*
 * Turns a blob property into a VarData by reading the whole blob into memory and deserializing
 * from there; a CzelException leaves through ThrowConverted.
 */
#include "zu/kestro/config/zel/Properties.h"

#include "zu/kestro/config/zel/BlobBytes.h"
#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/ZELException.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

VarData GetVarData(const ObjectHolder& object, std::uint32_t prop) {
    try {
        const ZelPtr<IzelBlob> blob = checked::GetBlob(object.get(), prop);
        const std::vector<std::uint8_t> bytes = ReadBlobBytes(blob.get());
        // A blob without bytes gives a default VarData, so deserialize is called with at least one
        // byte.
        if (bytes.empty())
            return VarData();
        std::uint32_t consumed = 0;
        return VarData::deserialize(bytes.data(), static_cast<std::uint32_t>(bytes.size()), consumed, false);
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/GetVarData", __LINE__);
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
