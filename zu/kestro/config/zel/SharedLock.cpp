/*
 * Takes the store's transaction lock by polling in the constructor and gives it back in the
 * destructor, so the lock lasts as long as the object.
 */
#include "zu/kestro/config/zel/SharedLock.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/Configuration.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/ZELException.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/osdep/IntervalTimer.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {
const char* const k_SourceFile = "zu/kestro/config/zel/SharedLock";
const std::int32_t k_Wait = 10;
} // namespace

SharedLock::SharedLock(Configuration& configuration, std::int32_t timeout) : m_configuration(configuration) {
    for (;;) {
        try {
            if (checked::CanClientTransact(m_configuration.getSynchronized()))
                return;
        } catch (const CzelException& e) {
            ThrowConverted(e, k_SourceFile, k_QuestionLine);
        }
        // The time-out is checked only after a wait, so even 0 gives one question and one sleep.
        // With 25 the lock is asked for three times, as the count goes 15, 5, -5, and then Timeout
        // is thrown. A throwing constructor runs no destructor, so a lock that was not granted is
        // not released.
        vor::osdep::Sleep(k_Wait);
        timeout -= k_Wait;
        if (timeout <= 0)
            throw vor::exception::Timeout(k_SourceFile, k_TimeoutLine);
    }
}

SharedLock::~SharedLock() {
    try {
        checked::ClientTransactionComplete(m_configuration.getSynchronized());
    } catch (...) {
        // The release never fails: the lock ends with the client at the latest.
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
