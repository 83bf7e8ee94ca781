#include "zu/kestro/message/Queue.h"

#include "zu/kestro/message/MessageCount.h"
#include "zu/kestro/message/MessageSource.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/kestro/message/ReceiverRecord.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/NumericCast.h"
#include "zu/vor/osdep/DebugOutput.h"
#include "zu/vor/osdep/ScopedLock.h"

#include <cmath>
#include <exception>
#include <limits>

namespace zu {
namespace kestro {
namespace message {

namespace {

constexpr const char* k_File = "zu/kestro/message/Queue";
constexpr unsigned int k_waitForever = 0xFFFFFFFFu;

using State = IMessageQueueStateReceiver::MessageQueueState;

// Truncation toward zero, written out for values a double may hold beyond the 32-bit range.
std::int32_t TruncateToInt32(double value) noexcept {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// A source that has not been answered when its delivery failed is answered with null; a throw
// of that answer is reported too, so that process() never passes anything on.
void AnswerAfterFailure(MessageSource* source) noexcept {
    try {
        source->doResponse(nullptr);
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_File, static_cast<std::uint32_t>(__LINE__));
    } catch (...) {
        zu::vor::osdep::OutputDebugStringFormatted(
            "%s", "Unexpected exception of unknown type caught in a message delivery");
    }
}

} // namespace

Queue::Queue(int maxSize, unsigned int id)
    : m_maxSize(maxSize), m_id(id), m_notEmpty(true, false), m_owner(zu::vor::osdep::GetCurrentThreadID()) {
    CountQueueMade();
}

Queue::~Queue() {
    CountQueueGone();
}

void Queue::push(QueuedMessage& entry) {
    if (m_released) {
        entry.source()->doResponse(nullptr);
        return;
    }
    QueuedMessage evicted(nullptr, nullptr, nullptr);
    if (m_maxSize != -1 &&
        static_cast<std::uint32_t>(m_messages.size()) >= static_cast<std::uint32_t>(m_maxSize)) {
        m_overflow = true;
        if (!IsCriticalMessage(entry.get())) {
            zu::vor::osdep::OutputDebugStringFormatted("%s", "MessageQueue: Queue bound exceeded\n");
            throw zu::vor::exception::BoundExceeded2("Message queue", k_File,
                                                     static_cast<std::uint32_t>(__LINE__));
        }
        for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
            if (!IsCriticalMessage(it->get())) {
                evicted = std::move(*it);
                m_messages.erase(it);
                break;
            }
        }
    }
    const bool wasEmpty = m_messages.empty();
    m_messages.emplace_back(entry, QueuedMessage::TakeMessage());
    // The event stays set while entries are queued, so only the first one needs to set it.
    if (wasEmpty) {
        m_notEmpty.set();
    }
    // The evicted entry is answered only now that it has left the queue and the new one is in:
    // a responding poster's answer may post into this very queue.
    if (evicted.source() != nullptr) {
        evicted.source()->doResponse(nullptr);
    }
}

// The queue is tested under the lock before any wait: the event is set exactly while entries are
// queued, so a queue with entries is served without touching the event.
void Queue::process() {
    MessagePtr delivered; // deleted after the lock is given up
    zu::vor::osdep::ScopedLock locked(messageLock());
    while (m_messages.empty()) {
        zu::vor::osdep::ScopedUnlock unlocked(messageLock());
        m_notEmpty.wait();
    }
    deliverOne(delivered);
}

bool Queue::process(unsigned int timeout) {
    MessagePtr delivered;
    zu::vor::osdep::ScopedLock locked(messageLock());
    if (m_messages.empty()) {
        {
            zu::vor::osdep::ScopedUnlock unlocked(messageLock());
            if (timeout == k_waitForever) {
                m_notEmpty.wait();
            } else if (!m_notEmpty.wait(timeout)) {
                return false;
            }
        }
        if (m_messages.empty()) {
            return false;
        }
    }
    deliverOne(delivered);
    return true;
}

void Queue::deliverOne(MessagePtr& delivered) {
    QueuedMessage local(std::move(m_messages.front()));
    m_messages.pop_front();
    if (m_messages.empty()) {
        m_notEmpty.reset();
    }
    // A failing receive or doResponse must not end the processing thread: it is reported, the
    // source gets null if it was not answered yet, and the delivery ends as one with a null
    // response.
    bool answered = false;
    try {
        local.source()->replaceMessage(local.message());
        IMessage* response = local.record()->deliver(local.get());
        answered = true;
        local.source()->doResponse(response);
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_File, static_cast<std::uint32_t>(__LINE__));
        if (!answered) {
            AnswerAfterFailure(local.source());
        }
    } catch (...) {
        zu::vor::osdep::OutputDebugStringFormatted(
            "%s", "Unexpected exception of unknown type caught in a message delivery");
        if (!answered) {
            AnswerAfterFailure(local.source());
        }
    }
    updateStateReceivers();
    // The message goes with the caller's pointer once the lock is released; the references
    // of the entry are dropped now, under the lock.
    delivered.reset(local.message().surrender());
}

void Queue::updateStateReceivers() {
    if (m_maxSize == -1) {
        m_overflow = false;
        return;
    }
    const std::int32_t n = zu::vor::NumericCast<std::int32_t>(m_messages.size());
    const bool overflow = m_overflow;
    for (StateReceiverRecord& r : m_stateReceivers) {
        State next = r.state;
        if (overflow) {
            next = IMessageQueueStateReceiver::Overflown;
        } else if (n < 0) {
            continue;
        } else if (r.state != IMessageQueueStateReceiver::Normal) {
            if (n < r.low) {
                next = IMessageQueueStateReceiver::Normal;
            }
        } else if (n > r.high) {
            next = IMessageQueueStateReceiver::CloseToOverflow;
        }
        if (next != r.state) {
            r.state = next;
            r.receiver->stateChanged(m_id, next);
        }
    }
    m_overflow = false;
}

bool Queue::isEmpty() const {
    zu::vor::osdep::ScopedLock locked(messageLock());
    return m_messages.empty();
}

std::uint32_t Queue::getID() const {
    zu::vor::osdep::ScopedLock locked(messageLock());
    return m_id;
}

void Queue::setMaxSize(int maxSize) {
    zu::vor::osdep::ScopedLock locked(messageLock());
    m_maxSize = maxSize;
}

void Queue::release() {
    zu::vor::osdep::ScopedLock locked(messageLock());
    factory_->removeQueue(m_id);
    // Released first: an answer that posts into this queue is answered at once instead of
    // joining the entries being emptied.
    m_released = true;
    // An entry can hold the last reference on its receiver's record; dropping it must not
    // delete the queue while the entries are still being emptied.
    ++m_records;
    while (!m_messages.empty()) {
        QueuedMessage entry(std::move(m_messages.front()));
        m_messages.pop_front();
        entry.source()->doResponse(nullptr);
    }
    m_notEmpty.reset();
    dropRecord();
}

void Queue::dropRecord() noexcept {
    --m_records;
    if (m_records == 0 && m_released) {
        delete this;
    }
}

void Queue::addStateReceiver(IMessageQueueStateReceiver& receiver, double highFraction, double lowFraction) {
    StateReceiverRecord r{&receiver, IMessageQueueStateReceiver::Normal, -1, -1};
    if (m_maxSize > 0) {
        const double m = static_cast<double>(m_maxSize);
        r.high = TruncateToInt32(m * highFraction);
        const std::int32_t d = TruncateToInt32(m * lowFraction);
        const std::int64_t low = static_cast<std::int64_t>(r.high) - d;
        r.low = low > 0 ? static_cast<std::int32_t>(low < 2147483647 ? low : 2147483647) : 0;
    }
    m_stateReceivers.push_back(r);
}

void Queue::removeStateReceiver(IMessageQueueStateReceiver& receiver) {
    for (auto it = m_stateReceivers.begin(); it != m_stateReceivers.end(); ++it) {
        if (it->receiver == &receiver) {
            m_stateReceivers.erase(it);
            return;
        }
    }
}

} // namespace message
} // namespace kestro
} // namespace zu
