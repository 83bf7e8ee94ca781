/*
 * Stores an access control list as the bytes of a property's blob, rethrowing a failed store call
 * with this function's own position.
 */
#include "zu/kestro/config/zel/Properties.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/ZELException.h"

#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

void SetACL(const ObjectHolder& object, std::uint32_t prop, const security::ACL& acl) {
    try {
        const ZelPtr<IzelBlob> blob = checked::GetBlob(object.get(), prop);
        // The buffer and the stored length both come from getSerializedSize, not from where the
        // cursor ends, so that size must match what serialize writes.
        std::vector<std::uint8_t> bytes(acl.getSerializedSize());
        std::uint8_t* cursor = bytes.data();
        acl.serialize(cursor, bytes.data() + bytes.size());
        checked::SetBytes(blob.get(), static_cast<std::uint32_t>(bytes.size()), bytes.data());
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/SetACL", __LINE__);
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
