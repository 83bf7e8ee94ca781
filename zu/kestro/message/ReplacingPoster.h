// A poster that keeps at most one entry of its own queued: posts made before that entry is
// delivered only replace the pending copy, and the receiver is given the newest. Made by the
// factory's newReplacingPoster(receiverID). The entry carries a null message, which a full
// queue never refuses; the copy is put in just before delivery.
#pragma once

#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/MessageSource.h"

namespace zu {
namespace kestro {
namespace message {

class ReplacingPoster : public MessageSource, public IPoster {
public:
    explicit ReplacingPoster(ReceiverRecord* record) noexcept : MessageSource(record) {}

    void replaceMessage(MessagePtr& message) override;
    void post(const IMessage* message) override;
    void release() override;

private:
    MessagePtr m_pending;
    bool m_queued = false;
};

} // namespace message
} // namespace kestro
} // namespace zu
