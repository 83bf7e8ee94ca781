#include "zu/kestro/kestrort/KestroThread.h"

#include "zu/kestro/kestrort/WendoManager.h"
#include "zu/kestro/main/Kestro.h"
#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/DebugOutput.h"
#include "zu/vor/osdep/ScopedLock.h"

#include <cstdint>
#include <exception>

namespace zu {
namespace kestro {
namespace kestrort {

namespace {

const char k_SourceFile[] = "zu/kestro/kestrort/KestroThread";
// Where each guarded step reports what it threw.
constexpr std::uint32_t k_ConstructionLine = 60;
constexpr std::uint32_t k_ProcessLine = 70;
constexpr std::uint32_t k_TeardownLine = 80;
constexpr std::uint32_t k_WakeUpLine = 90;

// Runs work; a failure is reported and answered false, so that the caller decides how to go on.
template <typename F>
bool Guarded(F&& work, std::uint32_t line, const char* unknownText) noexcept {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, line);
    } catch (...) {
        zu::vor::osdep::OutputDebugStringFormatted("%s", unknownText);
    }
    return false;
}

} // namespace

message::IMessage* KestroThread::ShutdownPoster::receive(const message::IMessage*) {
    return nullptr;
}

KestroThread::KestroThread() {
    start("Kestro Message Processing Thread", 65536);
}

KestroThread::~KestroThread() {
    m_running.store(false);
    {
        zu::vor::osdep::ScopedLock guard(m_posterLock);
        if (m_shutdownPoster != nullptr) {
            // Critical, so that a full main queue takes it too.
            const message::Message<bool, true> wakeUp(0, true);
            Guarded([this, &wakeUp] { m_shutdownPoster->post(&wakeUp); }, k_WakeUpLine,
                    "Unexpected exception of unknown type caught waking the message thread");
        }
    }
    join();
}

int KestroThread::proc() {
    Guarded([this] { run(); }, k_TeardownLine,
            "Unexpected exception of unknown type caught in the message thread");
    return 0;
}

void KestroThread::installShutdownPoster(ShutdownPoster* poster) {
    zu::vor::osdep::ScopedLock guard(m_posterLock);
    m_shutdownPoster = poster;
}

void KestroThread::run() {
    ubo::WendoManager sockets(true, true, false, false);

    main::KestroImpl* engine = nullptr;
    if (!Guarded([&engine] { engine = new main::KestroImpl(); }, k_ConstructionLine,
                 "Unexpected exception of unknown type caught building the engine")) {
        return;
    }
    message::IProcessor* mainQueue = engine->getMainQueue();
    message::KestroMessageQueueMixin::setQueueFactory(engine->getIQueueFactory());
    message::KestroMessageQueueMixin::setKestroQueueID(mainQueue->getID());

    {
        // Cleared under the lock before the poster goes, however the loop is left.
        struct Uninstall {
            KestroThread& thread;
            ~Uninstall() { thread.installShutdownPoster(nullptr); }
        };
        ShutdownPoster* poster = nullptr;
        Guarded([&poster] { poster = new ShutdownPoster; }, k_ConstructionLine,
                "Unexpected exception of unknown type caught making the shutdown poster");
        if (poster != nullptr) {
            Uninstall uninstall{*this};
            installShutdownPoster(poster);
            while (m_running.load()) {
                Guarded([mainQueue] { mainQueue->process(); }, k_ProcessLine,
                        "Unexpected exception of unknown type caught processing the main queue");
            }
        }
        // Without a poster nothing could wake the loop: the engine stops at once.
        Guarded([poster] { delete poster; }, k_TeardownLine,
                "Unexpected exception of unknown type caught destroying the shutdown poster");
    }

    Guarded([engine] { delete engine; }, k_TeardownLine,
            "Unexpected exception of unknown type caught destroying the engine");
    // The factory and the queue are gone: a self poster made from now on is inert.
    message::KestroMessageQueueMixin::setQueueFactory(nullptr);
    message::KestroMessageQueueMixin::setKestroQueueID(0);
}

} // namespace kestrort
} // namespace kestro
} // namespace zu
