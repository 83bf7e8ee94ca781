/*
 * Turns a queue state into one sentence with a severity and passes it to the host within the same
 * call.
 */
#include "zu/kestro/message/QueueSizeWarner.h"

#include "zu/kestro/plugin/IPlugInRx.h"

namespace zu {
namespace kestro {
namespace message {

using zu::vor::osdep::EventLogger;

void QueueSizeWarner::stateChanged(unsigned int, MessageQueueState state) {
    if (m_host == nullptr) {
        return;
    }
    // The defaults serve the normal state and also cover a value matching neither branch below.
    EventLogger::EventType type = EventLogger::Information;
    const char16_t* text = u"is in normal state";
    if (state == CloseToOverflow) {
        type = EventLogger::Warning;
        text = u"is close to overflow";
    } else if (state == Overflown) {
        type = EventLogger::Error;
        text = u"has overflown";
    }
    // Overflown, for example, gives "The fervane message queue has overflown."
    zu::vor::WideString event(u"The fervane message queue ");
    event += text;
    event += u".";
    m_host->reportSystemEvent(type, event);
}

zu::vor::Interface* QueueSizeWarner::getInterface(InterfaceID) {
    return nullptr;
}

} // namespace message
} // namespace kestro
} // namespace zu
