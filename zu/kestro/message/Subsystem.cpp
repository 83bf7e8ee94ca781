/*
 * Creates and deletes the queue factory through a static pointer, so getQueueFactory needs no
 * instance and returns null before construction and after destruction.
 */
#include "zu/kestro/message/Subsystem.h"

#include "zu/kestro/message/QueueFactory.h"

namespace zu {
namespace kestro {
namespace message {

QueueFactory* Subsystem::factory_ = nullptr;

Subsystem::Subsystem() {
    factory_ = new QueueFactory();
}

Subsystem::~Subsystem() {
    if (factory_ != nullptr) {
        delete factory_;
    }
    factory_ = nullptr;
}

IQueueFactory* Subsystem::getQueueFactory() noexcept {
    return factory_;
}

} // namespace message
} // namespace kestro
} // namespace zu
