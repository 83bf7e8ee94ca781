// Linked into every test executable. A test runs from a file-system root of its own, which ctest
// names in ZU_RT_ROOT (with the environment some tests need). Run by hand without it, the
// controller's file system would map onto the checkout's runtime/ folder, which the tests would
// then change: stop before any static initialiser or test runs, and say how to run it.
#include <errno.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor(101))) void RequireOwnRoot() {
    const char* root = std::getenv("ZU_RT_ROOT");
    if (root != nullptr && *root != '\0') {
        return;
    }
    const char* name = program_invocation_short_name; // the executable's name, as the ctest entry
    std::fprintf(stderr,
                 "%s: ZU_RT_ROOT is not set, so this test would write into the checkout's runtime/ folder.\n"
                 "Run it through ctest, which gives it a root of its own, from the source folder:\n"
                 "    ctest --preset native-debug -R %s    (or --preset ppc)\n",
                 name, name);
    std::_Exit(2);
}

} // namespace
