/*
 * Reads an access control list from a blob property by loading the bytes and letting the ACL
 * constructor parse them.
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

security::ACL GetACL(const ObjectHolder& object, std::uint32_t prop) {
    try {
        const ZelPtr<IzelBlob> blob = checked::GetBlob(object.get(), prop);
        const std::vector<std::uint8_t> bytes = ReadBlobBytes(blob.get());
        // An empty blob is not parsed; it gives a list built from fixed flags instead.
        if (bytes.empty())
            return security::ACL(false, true);
        const std::uint8_t* cursor = bytes.data();
        // The end pointer is one past the last byte, and bytes must outlive the parse.
        return security::ACL(cursor, bytes.data() + bytes.size());
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/GetACL", __LINE__);
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
