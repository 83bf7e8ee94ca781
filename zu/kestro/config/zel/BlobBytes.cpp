/*
 * Asks the blob for its size with a null buffer, then reads the content into a vector of that
 * size.
 */
#include "zu/kestro/config/zel/BlobBytes.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

std::vector<std::uint8_t> ReadBlobBytes(IzelBlob* blob) {
    std::uint32_t size = 0;
    blob->GetBytes(0, nullptr, &size);
    std::vector<std::uint8_t> bytes;
    if (size == 0)
        return bytes;
    bytes.resize(size);
    std::uint32_t got = 0;
    blob->GetBytes(size, bytes.data(), &got);
    // With size 10 and got 6, the four unfilled bytes are cut off.
    bytes.resize(got < size ? got : size);
    return bytes;
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
