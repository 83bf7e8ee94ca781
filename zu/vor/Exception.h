// The whole exception family of the common library: the members without a detail text
// (ExceptionBase.h) and those that carry one. A member with a detail holds its complete text
// in message: a fixed prefix of the class directly followed by the thrower's detail.
#pragma once

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace exception {

// The constructors and the text of a member with a detail; the code is its base's unless the
// class overrides it.
#define ZU_DETAIL_EXCEPTION_MEMBERS(Name)                                                                    \
public:                                                                                                      \
    explicit Name(const char* detail, const char* file = nullptr, std::uint32_t line = 0);                   \
    explicit Name(const NarrowString& detail, const char* file = nullptr, std::uint32_t line = 0);           \
    const char* what() const noexcept override {                                                             \
        return message.c_str();                                                                              \
    }                                                                                                        \
    NarrowString message

// "Invalid argument(s): " + detail
class InvalidArgument2 : public InvalidArgument {
    ZU_DETAIL_EXCEPTION_MEMBERS(InvalidArgument2);
};

// "Unexpected Error: " + detail, the general failure code.
class UnexpectedError : public Exception {
    ZU_DETAIL_EXCEPTION_MEMBERS(UnexpectedError);
    std::int32_t getErrorCode() const noexcept override { return k_GeneralFailure; }
};

// "A request was made that would exceed the bounds: " + detail
class BoundExceeded2 : public BoundExceeded {
    ZU_DETAIL_EXCEPTION_MEMBERS(BoundExceeded2);
};

// "Invalid operation: " + detail
class InvalidOperation2 : public InvalidOperation {
    ZU_DETAIL_EXCEPTION_MEMBERS(InvalidOperation2);
};

// "The object already exists: " + detail
class DuplicateException2 : public DuplicateException {
    ZU_DETAIL_EXCEPTION_MEMBERS(DuplicateException2);
};

// "Not found: " + detail
class NotFound2 : public NotFound {
    ZU_DETAIL_EXCEPTION_MEMBERS(NotFound2);
};

// "Out of range: " + detail
class OutOfRange2 : public OutOfRange {
    ZU_DETAIL_EXCEPTION_MEMBERS(OutOfRange2);
};

#undef ZU_DETAIL_EXCEPTION_MEMBERS

// Built from a wide detail: "SyntaxError: " + the detail, both converted to narrow text with
// the default locale; "SyntaxError" alone for an empty detail.
class SyntaxError : public Exception {
public:
    explicit SyntaxError(const WideString& detail, const char* file = nullptr, std::uint32_t line = 0);
    // A terminated wide text; null is the empty detail.
    explicit SyntaxError(const WChar* detail, const char* file = nullptr, std::uint32_t line = 0);
    const char* what() const noexcept override { return message.c_str(); }
    std::int32_t getErrorCode() const noexcept override { return ErrorCode(0x8ABC7004u); }

    NarrowString message;
};

} // namespace exception
} // namespace vor
} // namespace zu
