// The registry and maker of the message system (implemented by QueueFactory).
#pragma once

#include "zu/vor/Interface.h"

namespace zu {
namespace kestro {
namespace message {

class IProcessor;
class IPoster;
class ISender;
class IReceiver;
class IMessageQueueStateReceiver;

class IQueueFactory : public zu::vor::Interface {
public:
    // The first argument has no effect.
    virtual IProcessor* newQueue(bool, int maxSize) = 0;
    virtual ISender* newSender(unsigned int receiverID) = 0;
    virtual IPoster* newPoster(unsigned int receiverID) = 0;
    // Each response of the receiver is posted to the response receiver.
    virtual IPoster* newPoster(unsigned int receiverID, unsigned int responseReceiverID) = 0;
    virtual IPoster* newReplacingPoster(unsigned int receiverID) = 0;
    virtual unsigned int registerReceiver(unsigned int queueID, IReceiver* receiver) = 0;
    virtual void unregisterReceiver(unsigned int receiverID) = 0;
};

class IQueueFactory2 : public IQueueFactory {
public:
    virtual void registerStateReceiver(unsigned int queueID, IMessageQueueStateReceiver& receiver,
                                       double highFraction, double lowFraction) = 0;
    virtual void unregisterStateReceiver(unsigned int queueID, IMessageQueueStateReceiver& receiver) = 0;
};

} // namespace message
} // namespace kestro
} // namespace zu
