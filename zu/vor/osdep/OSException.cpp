/*
 * Builds the texts and error codes of the OS layer's exceptions. Each PosixError constructor ends
 * in OSException, which stores the text and number, while AccessDenied and NonexistentException2
 * put a fixed prefix before the detail. The text is composed at construction and kept in a member,
 * so what() only has to return its characters.
 */
#include "zu/vor/osdep/OSException.h"

#include <cerrno>
#include <cstring>

namespace zu {
namespace vor {
namespace osdep {

OSException::OSException(const NarrowString& message, std::int32_t error, const char* file,
                         std::uint32_t line)
    : Exception(file, line), message(message), error(error) {}

// errno is read once, before anything can change it, and serves both the text and the number.
PosixError::PosixError(const char* file, std::uint32_t line) : PosixError(ErrorNumber{errno}, file, line) {}

// The ErrorNumber wrapper keeps this overload apart from those that take a text first; a plain int
// does not convert to it implicitly.
PosixError::PosixError(ErrorNumber number, const char* file, std::uint32_t line)
    : OSException(NarrowString(std::strerror(number.value)), number.value, file, line) {}

PosixError::PosixError(const NarrowString& message, std::int32_t error, const char* file, std::uint32_t line)
    : OSException(message, error, file, line) {}

std::int32_t PosixError::getErrorCode() const noexcept {
    if (error == 0) {
        return 0;
    }
    // A missing file gets its own code; EACCES, for example, falls through to the base class and
    // gives 42.
    if (error == ENOENT) {
        return 7;
    }
    return OSException::getErrorCode();
}

} // namespace osdep

namespace exception {

// A detail of /tmp/a gives the text "Access denied: /tmp/a".
AccessDenied::AccessDenied(const char* detail, const char* file, std::uint32_t line)
    : Exception(file, line), message(NarrowString("Access denied: ") + NarrowString(detail)) {}

AccessDenied::AccessDenied(const NarrowString& detail, const char* file, std::uint32_t line)
    : Exception(file, line), message(NarrowString("Access denied: ") + detail) {}

NonexistentException2::NonexistentException2(const char* detail, const char* file, std::uint32_t line)
    : NonexistentException(file, line),
      message(NarrowString("The object does not exist: ") + NarrowString(detail)) {}

NonexistentException2::NonexistentException2(const NarrowString& detail, const char* file, std::uint32_t line)
    : NonexistentException(file, line), message(NarrowString("The object does not exist: ") + detail) {}

} // namespace exception
} // namespace vor
} // namespace zu
