// The message subsystem: owns the one queue factory for the engine's life.
#pragma once

namespace zu {
namespace kestro {
namespace message {

class IQueueFactory;
class QueueFactory;

class Subsystem {
public:
    // Creates the factory.
    Subsystem();
    // Deletes it; the engine has released its queues before.
    ~Subsystem();
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;

    static IQueueFactory* getQueueFactory() noexcept;

    static QueueFactory* factory_;
};

} // namespace message
} // namespace kestro
} // namespace zu
