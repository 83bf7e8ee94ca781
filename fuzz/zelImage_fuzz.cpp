// The store image reader over any bytes. The writer is canonical and the reader strict, so an
// image that is accepted must be exactly what the writer makes of what was read. The input is
// read as it is and, so that mutations get past the checksum, once more as the body of an image
// with its own checksum line added.
#include "zelImage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(const std::string& bytes) {
    zelimage::Image image;
    std::string why;
    if (!zelimage::read(bytes, image, &why)) {
        if (!image.empty() || why.empty())
            std::abort(); // a refusal must say why and leave the result alone
        return;
    }
    if (zelimage::write(image) != bytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    check(bytes);
    // Without a checksum line of its own, the input is taken as the body.
    const std::size_t last = bytes.rfind("checksum ");
    if (last != std::string::npos)
        bytes.resize(last);
    char line[32];
    std::snprintf(line, sizeof line, "checksum %08X\n",
                  static_cast<unsigned>(zelimage::crc32(bytes, bytes.size())));
    check(bytes + line);
    return 0;
}
