// Turning exceptions that reach a boundary into codes and console reports.
#pragma once

#include <cstdint>
#include <exception>

namespace zu {
namespace vor {

// The error code of a caught exception: the family's own code, 2 for bad_alloc,
// the general failure code for null and anything else. Never throws.
std::int32_t GetExceptionErrorCode(const std::exception* e) noexcept;

// Reports an exception that reached a boundary (file and line of the catching code) and
// returns its code. e is the caught object. Never throws.
std::int32_t ReportUnexpectedException(const std::exception* e, const char* file,
                                       std::uint32_t line) noexcept;

// The report text, as ReportUnexpectedException prints it, cut to fit the buffer
// (size includes the terminating zero). Returns buffer.
char* FormatUnexpectedException(const std::exception* e, char* buffer, std::size_t size) noexcept;

} // namespace vor
} // namespace zu
