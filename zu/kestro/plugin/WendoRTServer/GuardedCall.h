// The boundary of a call that the protocol runtime or the XT library makes into a control
// environment: nothing may escape back into them, so what escapes is reported as unexpected and
// the call answers failure.
#pragma once

#include "zu/vor/ExceptionReport.h"

#include <cstdint>
#include <exception>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

// The status body answers, or failure when it throws.
template <typename Body>
std::int32_t GuardedCall(const char* file, std::uint32_t line, std::int32_t failure, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, file, line);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, file, line);
    }
    return failure;
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
