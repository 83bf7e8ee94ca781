// A set of 32 rights, each granted, denied or unspecified, as two disjoint masks. What each
// right means is the protocol server's business; rights 1, 2 and 8 are the ones it hands on.
//
// Serialised form, 16 bytes: size 16, presence 3 (1 granted, 2 denied), granted, denied.
#pragma once

#include <cstdint>

namespace zu {
namespace security {

class AccessRights {
public:
    enum State : std::uint32_t { Granted = 0, Denied = 1, Unspecified = 2 };

    static constexpr std::uint32_t k_SerializedSize = 16;

    // Every right unspecified.
    constexpr AccessRights() noexcept : granted(0), denied(0) {}
    constexpr AccessRights(std::uint32_t granted, std::uint32_t denied) noexcept
        : granted(granted), denied(denied) {}
    AccessRights(const AccessRights&) = default;
    AccessRights& operator=(const AccessRights&) = default;
    virtual ~AccessRights() = default;

    // Constant-initialised, so usable from other files' static initialisers.
    static const AccessRights noAccess;        // all denied
    static const AccessRights readWriteAccess; // rights 1 and 2 granted
    static const AccessRights fullAccess;      // all granted

    std::uint32_t getGranted() const noexcept { return granted; }
    std::uint32_t getDenied() const noexcept { return denied; }

    // The bits of mask become granted, denied or unspecified; any other state changes nothing.
    void set(std::uint32_t mask, State state) noexcept;
    // Denials of either side win: denied |= other's, granted = (granted | other's) without them.
    void merge(const AccessRights& other) noexcept;
    // Only other's denials are added.
    void mergeDenied(const AccessRights& other) noexcept;
    // Granted when a bit of mask is granted, else Denied when one is denied, else Unspecified.
    State query(std::uint32_t mask) const noexcept;
    // Every unspecified right becomes granted (true) or denied (false).
    void resolve(bool grantUnspecified) noexcept;

    // Granted, then denied, as unsigned numbers: -1, 0 or 1.
    int compare(const AccessRights& other) const noexcept;
    bool operator==(const AccessRights& other) const noexcept { return compare(other) == 0; }
    bool operator!=(const AccessRights& other) const noexcept { return compare(other) != 0; }
    bool operator<(const AccessRights& other) const noexcept { return compare(other) < 0; }
    bool operator>(const AccessRights& other) const noexcept { return compare(other) > 0; }

    std::uint32_t getSerializedSize() const noexcept { return k_SerializedSize; }
    // BufferOverflow, nothing written, when 16 bytes do not fit.
    void serialize(std::uint8_t*& cursor, const std::uint8_t* end) const;
    // Reads the fields present and moves to the record's start plus its stored size.
    // DeserializationError for a short buffer or a stored size below 8, below the fields present
    // or beyond the buffer; this value and the cursor are unchanged then.
    void deserialize(const std::uint8_t*& cursor, const std::uint8_t* end);

private:
    std::uint32_t granted;
    std::uint32_t denied;
};

} // namespace security
} // namespace zu
