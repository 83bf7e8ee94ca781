// The root of the exception family and its members that carry no detail text.
// Members with a detail text (they own a narrow string) are in Exception.h.
#pragma once

#include <cstdint>
#include <exception>

namespace zu {
namespace vor {
namespace exception {

// HRESULT-style codes are written as unsigned hexadecimal and held as signed 32-bit values.
constexpr std::int32_t ErrorCode(std::uint32_t code) noexcept {
    return static_cast<std::int32_t>(code);
}

constexpr std::int32_t k_GeneralFailure = ErrorCode(0x80004005u);
constexpr std::int32_t k_NotImplemented = ErrorCode(0x80004001u);

class Exception : public std::exception {
public:
    // file is a literal of static lifetime (never copied or freed); null and 0 when not given.
    explicit Exception(const char* file = nullptr, std::uint32_t line = 0) noexcept
        : line(line), file(file) {}
    ~Exception() override = default;
    const char* what() const noexcept override { return "unspecified exception"; }
    virtual std::int32_t getErrorCode() const noexcept { return -1; }

    std::uint32_t line;
    const char* file;
};

// A member that overrides only its text and code.
#define ZU_PLAIN_EXCEPTION(Name, Base, Text, Code)                                                           \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        explicit Name(const char* file = nullptr, std::uint32_t line = 0) noexcept : Base(file, line) {}     \
        const char* what() const noexcept override { return Text; }                                          \
        std::int32_t getErrorCode() const noexcept override { return Code; }                                 \
    }

ZU_PLAIN_EXCEPTION(OutOfRange, Exception, "Out of range", ErrorCode(0x8ABC7007u));
ZU_PLAIN_EXCEPTION(DeserializationError, Exception, "Failed to deserialize", ErrorCode(0x8ABC7014u));
ZU_PLAIN_EXCEPTION(BufferOverflow, Exception, "Buffer overflowed", ErrorCode(0x8ABC7017u));
ZU_PLAIN_EXCEPTION(BufferUnderflow, Exception, "Buffer underflowed", -1);
ZU_PLAIN_EXCEPTION(InvalidArgument, Exception, "Invalid argument(s)", ErrorCode(0x8ABC700Fu));
ZU_PLAIN_EXCEPTION(BoundExceeded, Exception, "A request was made that would exceed the bounds",
                   ErrorCode(0x8ABC7007u));
ZU_PLAIN_EXCEPTION(NotImplemented, Exception, "Not implemented", k_NotImplemented);
ZU_PLAIN_EXCEPTION(InvalidOperation, Exception, "Invalid operation", ErrorCode(0x8ABC700Eu));
ZU_PLAIN_EXCEPTION(InvalidSequence, Exception, "Invalid UTF8 encoding sequence", ErrorCode(0x8ABC7030u));
ZU_PLAIN_EXCEPTION(UnableToConvert, Exception, "Unable to convert.", ErrorCode(0x8ABC7034u));
ZU_PLAIN_EXCEPTION(InvalidLocale, Exception, "Invalid locale", ErrorCode(0x8ABC7024u));
ZU_PLAIN_EXCEPTION(DuplicateException, Exception, "The object already exists", ErrorCode(0x8ABC7009u));
ZU_PLAIN_EXCEPTION(NotFound, Exception, "Not found", ErrorCode(0x8ABC700Au));
ZU_PLAIN_EXCEPTION(BadGuidString, Exception, "Badly formatted Guid string.", ErrorCode(0x8ABC7032u));
ZU_PLAIN_EXCEPTION(Timeout, Exception, "Operation timed out", ErrorCode(0x8ABC7003u));

// Thrown by the path functions and the configuration tree.
ZU_PLAIN_EXCEPTION(ObjectAlreadyExists, Exception, "Object already exists", ErrorCode(0x8ABC7009u));
ZU_PLAIN_EXCEPTION(FileAlreadyExists, Exception, "File already exists", ErrorCode(0x8ABC701Bu));
ZU_PLAIN_EXCEPTION(NonexistentException, Exception, "The object does not exist", ErrorCode(0x8ABC700Au));

} // namespace exception
} // namespace vor
} // namespace zu
