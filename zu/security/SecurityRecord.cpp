#include "zu/security/SecurityRecord.h"

namespace zu {
namespace security {
namespace record {

Frame ReadFrame(const std::uint8_t* cursor, const std::uint8_t* end) {
    const std::uint8_t* p = cursor;
    std::uint32_t size = 0;
    std::uint32_t presence = 0;
    vor::Deserialize(size, p, end);
    vor::Deserialize(presence, p, end);
    // Below 8 the cursor would move back into the frame; beyond the bytes left, past the end.
    if (size < k_FrameSize || size > std::size_t(end - cursor)) {
        throw vor::exception::DeserializationError();
    }
    return Frame{p, cursor + size, presence};
}

void WriteFrame(std::uint32_t size, std::uint32_t presence, std::uint8_t*& cursor, const std::uint8_t* end) {
    vor::Serialize(size, cursor, end);
    vor::Serialize(presence, cursor, end);
}

} // namespace record
} // namespace security
} // namespace zu
