// The engine's values in store properties: how texts, string lists, flags, variant values and
// access-control lists are encoded, one property at a time. Each takes the object's holder
// (Object::getInterface) and a property id; a failed store call becomes a ZELException with the
// function's own file, and nothing is written after it. Engine thread; no state, no locks.
//
// Flags are stored as 1 and 0 and read as true only for 1. A variant value is stored in its full
// element form; an empty blob reads as the cleared value. An access-control list is stored in
// its serialised form; an empty blob reads as the default list.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/zel/Object.h"
#include "zu/security/ACL.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

// A missing text reads as the empty string.
vor::WideString GetString(const ObjectHolder& object, std::uint32_t prop);
// Appends the texts in the store's order.
void GetStringArray(const ObjectHolder& object, std::uint32_t prop, vor::Vector<vor::WideString>& texts);
// The deserialisation error of a malformed value passes unchanged.
VarData GetVarData(const ObjectHolder& object, std::uint32_t prop);
bool GetBoolean(const ObjectHolder& object, std::uint32_t prop);
// The reader's deserialisation error of a malformed list passes unchanged.
security::ACL GetACL(const ObjectHolder& object, std::uint32_t prop);

void SetBoolean(const ObjectHolder& object, std::uint32_t prop, bool value);
// An empty vector is written with count 0 and no array.
void SetStringArray(const ObjectHolder& object, std::uint32_t prop,
                    const vor::Vector<vor::WideString>& texts);
void SetVarData(const ObjectHolder& object, std::uint32_t prop, const VarData& value);
void SetACL(const ObjectHolder& object, std::uint32_t prop, const security::ACL& acl);

// The bytes of a blob property of one object into the same property of another; an empty source
// leaves the destination as it was.
void CopyBlobData(const ObjectHolder& source, const ObjectHolder& destination, std::uint32_t prop);

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
