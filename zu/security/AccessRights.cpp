/*
 * Keeps each of 32 rights in two bit masks, where a bit in neither mask means unspecified. The
 * operations that combine values let a denial outweigh a grant, so the order in which entries are
 * merged does not change the result. In ACL::getAccessRights the user and host rights are each
 * resolved before they are merged, which turns a right that one side left open into a denial for
 * both. Reading and writing go through the shared record frame.
 */
#include "zu/security/AccessRights.h"

#include "zu/security/SecurityRecord.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Serialize.h"

namespace zu {
namespace security {

namespace {

constexpr std::uint32_t k_GrantedPresent = 1;
constexpr std::uint32_t k_DeniedPresent = 2;

} // namespace

// Merging this into another value denies every right, since denials win.
const AccessRights AccessRights::noAccess(0, 0xFFFFFFFFu);
const AccessRights AccessRights::readWriteAccess(1u | 2u, 0);
const AccessRights AccessRights::fullAccess(0xFFFFFFFFu, 0);

void AccessRights::set(std::uint32_t mask, State state) noexcept {
    switch (state) {
    case Granted:
        // Each state sets its own mask and clears the same bits in the other, so a right never
        // ends up both granted and denied.
        granted |= mask;
        denied &= ~mask;
        break;
    case Denied:
        denied |= mask;
        granted &= ~mask;
        break;
    case Unspecified:
        granted &= ~mask;
        denied &= ~mask;
        break;
    default:
        break;
    }
}

void AccessRights::merge(const AccessRights& other) noexcept {
    denied |= other.denied;
    // Uses the denials already combined above. Granted 3 merged with granted 4, denied 1 gives
    // denied 1 and granted 7 without 1, that is 6.
    granted = (granted | other.granted) & ~denied;
}

void AccessRights::mergeDenied(const AccessRights& other) noexcept {
    merge(AccessRights(0, other.denied));
}

AccessRights::State AccessRights::query(std::uint32_t mask) const noexcept {
    // With several bits in mask one granted bit is enough, even when others are denied; ask for a
    // single bit to learn about one right.
    if ((granted & mask) != 0) {
        return Granted;
    }
    return (denied & mask) != 0 ? Denied : Unspecified;
}

void AccessRights::resolve(bool grantUnspecified) noexcept {
    const std::uint32_t unspecified = ~(granted | denied);
    if (grantUnspecified) {
        granted |= unspecified;
    } else {
        denied |= unspecified;
    }
}

int AccessRights::compare(const AccessRights& other) const noexcept {
    if (granted != other.granted) {
        return granted < other.granted ? -1 : 1;
    }
    if (denied != other.denied) {
        return denied < other.denied ? -1 : 1;
    }
    return 0;
}

void AccessRights::serialize(std::uint8_t*& cursor, const std::uint8_t* end) const {
    if (!vor::HasRoom(cursor, end, k_SerializedSize)) {
        throw vor::exception::BufferOverflow();
    }
    record::WriteFrame(k_SerializedSize, k_GrantedPresent | k_DeniedPresent, cursor, end);
    vor::Serialize(granted, cursor, end);
    vor::Serialize(denied, cursor, end);
}

void AccessRights::deserialize(const std::uint8_t*& cursor, const std::uint8_t* end) {
    const record::Frame frame = record::ReadFrame(cursor, end);
    const std::uint8_t* p = frame.fields;
    // Fields absent from the record keep their present values, and a throw while reading loses
    // only this copy.
    AccessRights read(*this);
    if ((frame.presence & k_GrantedPresent) != 0) {
        vor::Deserialize(read.granted, p, frame.end);
    }
    if ((frame.presence & k_DeniedPresent) != 0) {
        vor::Deserialize(read.denied, p, frame.end);
    }
    *this = read;
    cursor = frame.end;
}

} // namespace security
} // namespace zu
