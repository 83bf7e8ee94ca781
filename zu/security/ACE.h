// The rights of one principal (a user or a group, by Guid) of one security domain.
// EveryoneGroupID names every caller, whatever its domain.
//
// Serialised form, 56 bytes: size 56, presence 7 (1 principal, 2 rights, 4 domain), the
// principal's Guid, the rights record, the domain's Guid.
#pragma once

#include "zu/security/AccessRights.h"
#include "zu/vor/Guid.h"
#include "zu/vor/WChar.h"

#include <cstdint>

namespace zu {
namespace security {

// The well-known id of the group of all users in the access tokens of the protocol runtime.
constexpr const vor::WChar* k_GROUPID_EVERYONE = u"{001AEE60-84B6-11d2-BB4D-0000C0E58BBE}";

class ACE {
public:
    static constexpr std::uint32_t k_SerializedSize = 56;
    // k_GROUPID_EVERYONE; constant-initialised, so usable from other files' static initialisers.
    static const vor::Guid EveryoneGroupID;

    // Both ids null, every right unspecified.
    constexpr ACE() noexcept = default;
    ACE(const ACE&) = default;
    ACE& operator=(const ACE&) = default;
    virtual ~ACE() = default;

    const vor::Guid& getDomainID() const noexcept { return domainID; }
    const vor::Guid& getPrincipalID() const noexcept { return principalID; }
    const AccessRights& getRights() const noexcept { return rights; }
    void setRights(const AccessRights& newRights) noexcept { rights = newRights; }

    // 0 for itself; else domain ids, principal ids (-1 when less, 1 when different), then the
    // rights (-1 when less, 1 when different).
    int compare(const ACE& other) const noexcept;
    bool operator==(const ACE& other) const noexcept { return compare(other) == 0; }

    std::uint32_t getSerializedSize() const noexcept { return k_SerializedSize; }
    // BufferOverflow, nothing written, when 56 bytes do not fit.
    void serialize(std::uint8_t*& cursor, const std::uint8_t* end) const;
    // Reads the fields present and moves to the record's start plus its stored size.
    // DeserializationError for a short buffer or a stored size below 8, below the fields present
    // or beyond the buffer (also in the nested rights record); this entry and the cursor are
    // unchanged then.
    void deserialize(const std::uint8_t*& cursor, const std::uint8_t* end);

private:
    vor::Guid domainID;
    vor::Guid principalID;
    AccessRights rights;
};

} // namespace security
} // namespace zu
