// The members of the exception family that the OS layer throws.
#pragma once

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// A failure of the operating system or of run-time symbol lookup: a text and the OS error number.
class OSException : public exception::Exception {
public:
    OSException(const NarrowString& message, std::int32_t error, const char* file = nullptr,
                std::uint32_t line = 0);
    const char* what() const noexcept override { return message.c_str(); }
    std::int32_t getErrorCode() const noexcept override { return 42; }
    // The OS error number.
    virtual std::int32_t whatcode() const noexcept { return error; }

    NarrowString message;
    std::int32_t error;
};

// An OSException whose code tells "no such file" (7) and "no error" (0) apart from the rest.
class PosixError : public OSException {
public:
    // The calling thread's errno and its text; used right after a failed call.
    explicit PosixError(const char* file = nullptr, std::uint32_t line = 0);
    // A line given as int, or a (text, number) pair, would silently choose the errno form above:
    // pass the line as std::uint32_t and a text as NarrowString.
    PosixError(const char*, int) = delete;
    PosixError(const NarrowString& message, std::int32_t error, const char* file = nullptr,
               std::uint32_t line = 0);
    // error 0: 0; ENOENT: 7; anything else: 42.
    std::int32_t getErrorCode() const noexcept override;

private:
    struct ErrorNumber {
        int value;
    };
    PosixError(ErrorNumber number, const char* file, std::uint32_t line);
};

ZU_PLAIN_EXCEPTION(NotResolvedException, ::zu::vor::exception::Exception,
                   "Not able to resolve the network name or address", -1);

} // namespace osdep

namespace exception {

// what() is "Access denied: " followed by the detail (a path).
class AccessDenied : public Exception {
public:
    explicit AccessDenied(const char* detail, const char* file = nullptr, std::uint32_t line = 0);
    explicit AccessDenied(const NarrowString& detail, const char* file = nullptr, std::uint32_t line = 0);
    const char* what() const noexcept override { return message.c_str(); }
    std::int32_t getErrorCode() const noexcept override { return ErrorCode(0x8ABC7019u); }

    NarrowString message;
};

// what() is "The object does not exist: " followed by the detail; the code is inherited.
class NonexistentException2 : public NonexistentException {
public:
    explicit NonexistentException2(const char* detail, const char* file = nullptr, std::uint32_t line = 0);
    explicit NonexistentException2(const NarrowString& detail, const char* file = nullptr,
                                   std::uint32_t line = 0);
    const char* what() const noexcept override { return message.c_str(); }

    NarrowString message;
};

} // namespace exception
} // namespace vor
} // namespace zu
