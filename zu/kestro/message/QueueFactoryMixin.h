// The base through which queues, posters and senders reach the one queue factory and its lock,
// the message-system lock. The factory sets the pointer when it is built and clears it when it
// is destroyed; one factory exists at a time.
#pragma once

namespace zu {
namespace vor {
namespace osdep {
class CriticalSection;
} // namespace osdep
} // namespace vor

namespace kestro {
namespace message {

class QueueFactory;

class QueueFactoryMixin {
public:
    static QueueFactory* factory_;

protected:
    // The message-system lock; only valid while the factory exists.
    static zu::vor::osdep::CriticalSection& messageLock() noexcept;
};

} // namespace message
} // namespace kestro
} // namespace zu
