#include "zu/kestro/sig/WiringNodeCount.h"

#include "zu/kestro/sig/WiringNodeCountTest.h"

#include "zu/vor/osdep/AtomicInt32.h"

namespace zu {
namespace kestro {
namespace sig {

namespace {

// Nodes live on the message thread, but tests may build them on any thread.
zu::vor::osdep::AtomicInt32& LiveNodes() noexcept {
    static zu::vor::osdep::AtomicInt32 live;
    return live;
}

} // namespace

void CountWiringNodeMade() noexcept {
    LiveNodes().increment();
}

void CountWiringNodeGone() noexcept {
    LiveNodes().decrement();
}

std::int32_t LiveWiringNodes() noexcept {
    return LiveNodes().get();
}

} // namespace sig
} // namespace kestro
} // namespace zu
