#include "zu/kestro/config/TreeCount.h"

#include "zu/kestro/config/TreeCountTest.h"

#include "zu/vor/osdep/AtomicInt32.h"

namespace zu {
namespace kestro {
namespace config {

namespace {

// The tree lives on the message thread, but tests may build trees on any thread.
zu::vor::osdep::AtomicInt32& TreeNodes() noexcept {
    static zu::vor::osdep::AtomicInt32 live;
    return live;
}

zu::vor::osdep::AtomicInt32& ObserverNodes() noexcept {
    static zu::vor::osdep::AtomicInt32 live;
    return live;
}

} // namespace

void CountTreeNodeMade() noexcept {
    TreeNodes().increment();
}

void CountTreeNodeGone() noexcept {
    TreeNodes().decrement();
}

void CountObserverNodeMade() noexcept {
    ObserverNodes().increment();
}

void CountObserverNodeGone() noexcept {
    ObserverNodes().decrement();
}

std::int32_t LiveTreeNodes() noexcept {
    return TreeNodes().get();
}

std::int32_t LiveObserverNodes() noexcept {
    return ObserverNodes().get();
}

} // namespace config
} // namespace kestro
} // namespace zu
