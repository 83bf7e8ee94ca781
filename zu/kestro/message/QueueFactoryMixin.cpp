/*
 * Reaches the message-system lock through one static factory pointer, which must be set before
 * messageLock is called.
 */
#include "zu/kestro/message/QueueFactoryMixin.h"

#include "zu/kestro/message/QueueFactory.h"

namespace zu {
namespace kestro {
namespace message {

QueueFactory* QueueFactoryMixin::factory_ = nullptr;

zu::vor::osdep::CriticalSection& QueueFactoryMixin::messageLock() noexcept {
    return factory_->getLock();
}

} // namespace message
} // namespace kestro
} // namespace zu
