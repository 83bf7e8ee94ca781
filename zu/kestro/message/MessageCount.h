// The live counts of the message system: queues, receiver records and queued entries. The
// product only counts; tests read the counts through MessageCountTest.h.
#pragma once

namespace zu {
namespace kestro {
namespace message {

void CountQueueMade() noexcept;
void CountQueueGone() noexcept;
void CountReceiverMade() noexcept;
void CountReceiverGone() noexcept;
void CountQueuedMessageMade() noexcept;
void CountQueuedMessageGone() noexcept;

} // namespace message
} // namespace kestro
} // namespace zu
