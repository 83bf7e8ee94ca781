// The four readers of stored access-control records (rights, host entry, ACE, list) on any
// input. Aborts when one of them reads outside the input (the sanitizers), refuses with anything
// but DeserializationError or moves the cursor when it refuses, accepts without consuming exactly
// the stored size, writes a form that does not read back equal, or takes more than a small
// multiple of the input in memory. Seeds: the golden images of the tests.
#include "support/SecurityRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = securityrecords::CheckReaders(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "%s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
