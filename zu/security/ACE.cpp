/*
 * Orders access control entries and moves them to and from a framed binary record. The frame
 * carries a mask of the fields present, followed by principal, rights and domain. serialize writes
 * all three and deserialize takes those the mask names, so both must keep the same field order.
 */
#include "zu/security/ACE.h"

#include "zu/security/SecurityRecord.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Serialize.h"

namespace zu {
namespace security {

namespace {

constexpr std::uint32_t k_PrincipalPresent = 1;
constexpr std::uint32_t k_RightsPresent = 2;
constexpr std::uint32_t k_DomainPresent = 4;

// The value of k_GROUPID_EVERYONE, built at compile time (the text form is checked by a test).
constexpr vor::Guid EveryoneGroup() noexcept {
    vor::Guid g;
    g.Data1 = 0x001AEE60u;
    g.Data2 = 0x84B6u;
    g.Data3 = 0x11D2u;
    const std::uint8_t data4[8] = {0xBB, 0x4D, 0x00, 0x00, 0xC0, 0xE5, 0x8B, 0xBE};
    for (int i = 0; i < 8; ++i) {
        g.Data4[i] = data4[i];
    }
    return g;
}

// Turns the two Guid operators into a three-way answer, where 0 lets compare go on to its next
// key.
int Order(const vor::Guid& a, const vor::Guid& b) noexcept {
    if (a == b) {
        return 0;
    }
    return a < b ? -1 : 1;
}

} // namespace

const vor::Guid ACE::EveryoneGroupID = EveryoneGroup();

// The domain is the first key, so sorted entries of one domain stand together; principal and then
// rights break ties.
int ACE::compare(const ACE& other) const noexcept {
    if (this == &other) {
        return 0;
    }
    if (const int d = Order(domainID, other.domainID)) {
        return d;
    }
    if (const int p = Order(principalID, other.principalID)) {
        return p;
    }
    const int r = rights.compare(other.rights);
    return r < 0 ? -1 : (r == 0 ? 0 : 1);
}

// Room for the whole record is checked before the first write, so a short buffer throws without
// receiving part of an entry.
void ACE::serialize(std::uint8_t*& cursor, const std::uint8_t* end) const {
    if (!vor::HasRoom(cursor, end, k_SerializedSize)) {
        throw vor::exception::BufferOverflow();
    }
    record::WriteFrame(k_SerializedSize, k_PrincipalPresent | k_RightsPresent | k_DomainPresent, cursor, end);
    vor::Serialize(principalID, cursor, end);
    rights.serialize(cursor, end);
    vor::Serialize(domainID, cursor, end);
}

// Fields are read into a copy that is assigned only at the end, so an exception midway leaves this
// entry unchanged. A field missing from the mask keeps its present value: with presence 5,
// principal and domain are read and the rights stay.
void ACE::deserialize(const std::uint8_t*& cursor, const std::uint8_t* end) {
    const record::Frame frame = record::ReadFrame(cursor, end);
    const std::uint8_t* p = frame.fields;
    ACE read(*this);
    if ((frame.presence & k_PrincipalPresent) != 0) {
        vor::Deserialize(read.principalID, p, frame.end);
    }
    if ((frame.presence & k_RightsPresent) != 0) {
        read.rights.deserialize(p, frame.end);
    }
    if ((frame.presence & k_DomainPresent) != 0) {
        vor::Deserialize(read.domainID, p, frame.end);
    }
    *this = read;
    // Going to the frame's end, not to p, skips bytes in the frame that follow the known fields.
    cursor = frame.end;
}

} // namespace security
} // namespace zu
