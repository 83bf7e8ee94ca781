// The front end's frame reader on any input, fed in two pieces. Aborts when it reads outside the
// input (the sanitizers), throws, takes a refused reader back, or hands out a frame whose written
// form does not read back to the same bytes. Seeds: one frame of every kind and the refused forms
// of the tests.
// fuzz max_len: 70000
#include "WendoFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property failed: %s\n", property);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using wendo::frame::Frame;
    using wendo::frame::Reader;
    Reader reader;
    const std::size_t half = size / 2;
    reader.feed(data, half);
    bool refused = false;
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            reader.feed(data + half, size - half);
        }
        for (;;) {
            Frame frame;
            const Reader::Result result = reader.next(frame);
            if (result == Reader::NeedMore) {
                Require(!refused, "a refused reader stays refused");
                break;
            }
            if (result == Reader::Refused) {
                refused = true;
                break;
            }
            Require(!refused, "no frame after a refusal");
            const std::vector<std::uint8_t> bytes = wendo::frame::Encode(frame);
            Require(!bytes.empty(), "an accepted frame can be written");
            Frame back;
            Require(wendo::frame::ParseBody(bytes.data() + 4, bytes.size() - 4, back), "its form reads back");
            Require(wendo::frame::Encode(back) == bytes, "and writes the same bytes");
        }
    }
    return 0;
}
