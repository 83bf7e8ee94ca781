// The rights of the hosts that match one host pattern (HostPattern.h). The pattern is not
// checked: one that fits no kind never matches.
//
// Serialised form, 8 + (4 + n) + 16 bytes: size, presence 3 (1 host, 2 rights), the host as a
// serialised wide string (n bytes of UTF-8), the rights record.
#pragma once

#include "zu/security/AccessRights.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace security {

class HostEntry {
public:
    // An empty host, every right unspecified.
    HostEntry() = default;
    HostEntry(const vor::WideString& host, const AccessRights& rights) : host(host), rights(rights) {}
    HostEntry(const HostEntry&) = default;
    HostEntry& operator=(const HostEntry&) = default;
    virtual ~HostEntry() = default;

    const vor::WideString& getHost() const noexcept { return host; }
    const AccessRights& getRights() const noexcept { return rights; }
    void setRights(const AccessRights& newRights) noexcept { rights = newRights; }

    // Hosts without regard to ASCII case (-1 when this one is less, 1 when they differ
    // otherwise), then the rights (-1 when less, 1 when different).
    int compare(const HostEntry& other) const noexcept;
    bool operator==(const HostEntry& other) const noexcept { return compare(other) == 0; }

    // OutOfRange when the size passes 32 bits.
    std::uint32_t getSerializedSize() const;
    // BufferOverflow, nothing written, when the whole record does not fit.
    void serialize(std::uint8_t*& cursor, const std::uint8_t* end) const;
    // Reads the fields present and moves to the record's start plus its stored size.
    // DeserializationError for a short buffer, a stored size below 8, below the fields present or
    // beyond the buffer (also in the nested rights record), and for a host that is not UTF-8;
    // this entry and the cursor are unchanged then.
    void deserialize(const std::uint8_t*& cursor, const std::uint8_t* end);

private:
    vor::WideString host;
    AccessRights rights;
};

} // namespace security
} // namespace zu
