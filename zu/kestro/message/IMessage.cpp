/*
 * Counts a message as critical unless it offers IMessage2 and denies it there; null is critical
 * too.
 */
#include "zu/kestro/message/IMessage.h"

namespace zu {
namespace kestro {
namespace message {

bool IsCriticalMessage(const IMessage* message) {
    if (message == nullptr) {
        return true;
    }
    const IMessage2* second = dynamic_cast<const IMessage2*>(message);
    return second == nullptr || second->isCritical();
}

} // namespace message
} // namespace kestro
} // namespace zu
