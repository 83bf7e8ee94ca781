// Work at the end of a plug-in's life that must not stop the rest: whatever it throws is reported
// (at the catching file and line) and goes no further.
#pragma once

#include "zu/vor/ExceptionReport.h"

#include <cstdint>
#include <exception>

namespace zu {
namespace kestro {
namespace main {

template <typename F>
void ReportingFailures(const char* file, std::uint32_t line, F&& work) noexcept {
    try {
        work();
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, file, line);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, file, line);
    }
}

} // namespace main
} // namespace kestro
} // namespace zu
