/*
 * Orders host entries and stores each as a frame holding the host text followed by a complete
 * rights record with its own frame. Writing computes the full size first, so the room check covers
 * the nested record before the first byte goes out. Reading works on a copy and assigns it, then
 * moves the cursor, only after every field has been read.
 */
#include "zu/security/HostEntry.h"

#include "zu/security/SecurityRecord.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/SafeInteger.h"
#include "zu/vor/Serialize.h"

namespace zu {
namespace security {

namespace {

constexpr std::uint32_t k_HostPresent = 1;
constexpr std::uint32_t k_RightsPresent = 2;

} // namespace

int HostEntry::compare(const HostEntry& other) const noexcept {
    const std::int32_t hosts = host.compareNoCase(other.host);
    if (hosts != 0) {
        return hosts < 0 ? -1 : 1;
    }
    const int r = rights.compare(other.rights);
    return r < 0 ? -1 : (r == 0 ? 0 : 1);
}

std::uint32_t HostEntry::getSerializedSize() const {
    // The host "*" is one byte of UTF-8, so its entry takes 8 + (4 + 1) + 16 = 29 bytes.
    // SafeInteger guards the sum because the host's length is open.
    return (vor::SafeInteger(record::k_FrameSize) + vor::GetSerializedSize(host) + rights.getSerializedSize())
        .value();
}

void HostEntry::serialize(std::uint8_t*& cursor, const std::uint8_t* end) const {
    const std::uint32_t size = getSerializedSize();
    if (!vor::HasRoom(cursor, end, size)) {
        throw vor::exception::BufferOverflow();
    }
    record::WriteFrame(size, k_HostPresent | k_RightsPresent, cursor, end);
    vor::Serialize(host, cursor, end);
    rights.serialize(cursor, end);
}

void HostEntry::deserialize(const std::uint8_t*& cursor, const std::uint8_t* end) {
    const record::Frame frame = record::ReadFrame(cursor, end);
    const std::uint8_t* p = frame.fields;
    HostEntry read(*this);
    if ((frame.presence & k_HostPresent) != 0) {
        try {
            vor::Deserialize(read.host, p, frame.end);
        } catch (const vor::exception::InvalidSequence&) {
            // Malformed UTF-8 is a malformed record like any other.
            throw vor::exception::DeserializationError();
        }
    }
    if ((frame.presence & k_RightsPresent) != 0) {
        // Bounded by this entry's end, not the buffer's, so the nested record cannot run into the
        // next entry.
        read.rights.deserialize(p, frame.end);
    }
    *this = read;
    cursor = frame.end;
}

} // namespace security
} // namespace zu
