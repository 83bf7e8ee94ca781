#include "zu/kestro/timer/TimerImpl.h"

#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/DebugOutput.h"

#include <exception>

namespace zu {
namespace kestro {
namespace timer {

namespace {
const char* const k_File = "zu/kestro/timer/TimerImpl";
}

TimerImpl::TimerImpl(TimerQ* queue, bool start, const vor::AbsTime& timeToFire, callable1* callback)
    : m_callback(callback), m_queue(queue), m_fireTime(timeToFire) {
    if (callback == nullptr || queue == nullptr) {
        releaseCallback();
        throw vor::exception::InvalidArgument2("Missing callback or queue", k_File, 38u);
    }
    try {
        if (start) {
            arm();
        }
        this->queue().registerTimer(this);
    } catch (...) {
        // No destructor runs for a timer whose construction failed: leave nothing queued that
        // points at it, and give the callback back once.
        stop();
        releaseCallback();
        throw;
    }
}

TimerImpl::~TimerImpl() {
    detach();
}

void TimerImpl::start() {
    if (m_started) {
        return;
    }
    if (m_queue == nullptr) {
        throw vor::exception::InvalidOperation(k_File, 86u);
    }
    setInitialTimeToFire();
    arm();
}

void TimerImpl::stop() {
    if (!m_started) {
        return;
    }
    queue().remove(this);
    m_started = false;
}

void TimerImpl::addRef() {
    incrementReferenceCount();
}

void TimerImpl::release() {
    if (decrementReferenceCount() == 0) {
        delete this;
    }
}

void TimerImpl::detach() noexcept {
    stop();
    if (m_queue != nullptr) {
        queue().unregisterTimer(this);
        m_queue = nullptr;
    }
    releaseCallback();
}

void TimerImpl::reschedule(const vor::AbsTime& time) {
    if (m_started) {
        queue().remove(this);
    }
    m_fireTime = time;
    if (m_started) {
        m_started = false;
        arm();
    }
}

void TimerImpl::arm() {
    m_started = true;
    try {
        queue().insert(this);
    } catch (...) {
        // A timer marked started but not queued would make a later start() do nothing.
        m_started = false;
        throw;
    }
}

void TimerImpl::releaseCallback() noexcept {
    callable1* callback = m_callback;
    m_callback = nullptr;
    if (callback == nullptr) {
        return;
    }
    // A destructor and the dying queue's loop must go on.
    try {
        callback->release();
    } catch (const std::exception& e) {
        vor::ReportUnexpectedException(&e, k_File, static_cast<std::uint32_t>(__LINE__));
    } catch (...) {
        vor::osdep::OutputDebugStringFormatted(
            "%s", "Unexpected exception of unknown type released a timer's callback");
    }
}

} // namespace timer
} // namespace kestro
} // namespace zu
