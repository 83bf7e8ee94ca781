// The message thread: it makes the protocol runtime's socket layer ready, builds the engine
// object and hands one message after the other of the engine's main queue to its receiver until
// it is told to stop; then it takes the engine and the socket layer down again.
//
// Threads: the constructor and the destructor run on the thread that calls the module's start-up
// and clean-up functions; proc() runs on the message thread, which alone builds, uses and
// destroys the engine. The running flag is written by the first and read by the second. The
// lock guards the shutdown-poster field: the message thread sets it, and clears it before it
// destroys the poster, under the lock; the destructor posts the wake-up under the lock, and only
// while the field is set, so a post never meets the poster's destruction.
#pragma once

#include "zu/kestro/message/SelfPoster.h"
#include "zu/vor/Noncopyable.h"
#include "zu/vor/osdep/CriticalSection.h"
#include "zu/vor/osdep/Thread.h"

#include <atomic>

namespace zu {
namespace kestro {
namespace kestrort {

class KestroThread : public zu::vor::osdep::Thread, private zu::vor::Noncopyable {
public:
    // Gives the main loop a message to deliver; what it delivers is ignored.
    class ShutdownPoster : public message::SelfPoster {
    public:
        message::IMessage* receive(const message::IMessage* message) override;
    };

    // Starts "Kestro Message Processing Thread" (stack 65536 bytes) and returns once it exists,
    // before the engine is built. A failed start throws what Thread::start throws.
    KestroThread();
    // Stops the main loop and waits until the engine has been destroyed and the thread ended.
    ~KestroThread() override;

    // The message thread's body; lets no exception out and returns 0.
    int proc() override;

private:
    void run();
    void installShutdownPoster(ShutdownPoster* poster);

    ShutdownPoster* m_shutdownPoster = nullptr;
    std::atomic<bool> m_running{true};
    zu::vor::osdep::CriticalSection m_posterLock;
};

} // namespace kestrort
} // namespace kestro
} // namespace zu
