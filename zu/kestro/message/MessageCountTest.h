// Test-only: the queues, receiver records and queued messages alive now, over all threads.
// Product code never includes this.
#pragma once

#include <cstdint>

namespace zu {
namespace kestro {
namespace message {

std::int32_t LiveQueues() noexcept;
std::int32_t LiveReceivers() noexcept;
// Entries that name a source or a receiver: queued, being delivered or being answered.
std::int32_t LiveQueuedMessages() noexcept;

} // namespace message
} // namespace kestro
} // namespace zu
