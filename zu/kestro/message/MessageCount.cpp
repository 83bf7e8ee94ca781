/*
 * Keeps three running totals in atomic counters, so threads can count without taking a lock. A
 * Queue counts itself in its constructor and out in its destructor; a total holds only while each
 * made call is matched by one gone call.
 */
#include "zu/kestro/message/MessageCount.h"

#include "zu/kestro/message/MessageCountTest.h"

#include "zu/vor/osdep/AtomicInt32.h"

namespace zu {
namespace kestro {
namespace message {

namespace {

// Function-local, so that a count made during static initialisation finds its counter.
zu::vor::osdep::AtomicInt32& Queues() noexcept {
    static zu::vor::osdep::AtomicInt32 live;
    return live;
}

zu::vor::osdep::AtomicInt32& Receivers() noexcept {
    static zu::vor::osdep::AtomicInt32 live;
    return live;
}

zu::vor::osdep::AtomicInt32& QueuedMessages() noexcept {
    static zu::vor::osdep::AtomicInt32 live;
    return live;
}

} // namespace

void CountQueueMade() noexcept {
    Queues().increment();
}

void CountQueueGone() noexcept {
    Queues().decrement();
}

void CountReceiverMade() noexcept {
    Receivers().increment();
}

void CountReceiverGone() noexcept {
    Receivers().decrement();
}

void CountQueuedMessageMade() noexcept {
    QueuedMessages().increment();
}

void CountQueuedMessageGone() noexcept {
    QueuedMessages().decrement();
}

// Each getter reads its own counter at one moment, so three calls made while other threads run
// need not add up to one consistent picture.
std::int32_t LiveQueues() noexcept {
    return Queues().get();
}

std::int32_t LiveReceivers() noexcept {
    return Receivers().get();
}

std::int32_t LiveQueuedMessages() noexcept {
    return QueuedMessages().get();
}

} // namespace message
} // namespace kestro
} // namespace zu
