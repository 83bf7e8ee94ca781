/*
 * Copies one blob property between two objects by reading all its bytes into memory and writing
 * them in a single call.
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

void CopyBlobData(const ObjectHolder& source, const ObjectHolder& destination, std::uint32_t prop) {
    try {
        const ZelPtr<IzelBlob> from = checked::GetBlob(source.get(), prop);
        const std::vector<std::uint8_t> bytes = ReadBlobBytes(from.get());
        // An empty source writes nothing, so the destination keeps what it has: with 0 bytes in
        // the source, a destination blob of 12 bytes still has its 12.
        if (bytes.empty())
            return;
        const ZelPtr<IzelBlob> to = checked::GetBlob(destination.get(), prop);
        checked::SetBytes(to.get(), static_cast<std::uint32_t>(bytes.size()), bytes.data());
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/CopyBlobData", __LINE__);
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
