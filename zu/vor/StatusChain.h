// The status out-parameter of the interfaces of run-time loaded libraries: a code (0 or more
// is success, a negative value an error), an optional description, and optional earlier
// statuses of the chain (links). Message and links are allocated from the module allocator
// when first set and owned by the chain.
//
// How a status is set: a success, and a caller's fresh start before it calls a library
// (reset(k_GeneralFailure)), use reset(), which also drops the links; a failure code reported
// by a call uses setCode(), which keeps the links.
#pragma once

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Noncopyable.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace vor {

struct StatusLink {
    std::int32_t code;
    WideString* message; // owned by the chain; null when none
};

class StatusChain : private Noncopyable {
public:
    // The general failure 0x80004005, no message, no links: a chain that nobody fills in never
    // reads as success.
    StatusChain() noexcept;
    explicit StatusChain(std::int32_t code) noexcept;
    ~StatusChain();

    std::int32_t getCode() const noexcept { return code_; }
    bool succeeded() const noexcept { return code_ >= 0; }
    // Null when there is none.
    const WideString* getMessage() const noexcept { return message_; }
    const Vector<StatusLink>* getLinks() const noexcept { return links_; }

    // Stores the code, frees the message and the links.
    void reset(std::int32_t code) noexcept;
    // Stores the code and frees the message; the links stay.
    void setCode(std::int32_t code) noexcept;
    void setMessage(const WideString& text);
    // Appends an earlier status; message null for none, otherwise copied.
    void addLink(std::int32_t code, const WideString* message);

    // Each does nothing when there is nothing to free, and leaves its pointer null.
    void freeMessage() noexcept;
    void freeChain() noexcept;

private:
    std::int32_t code_;
    WideString* message_;
    Vector<StatusLink>* links_;
};

} // namespace vor
} // namespace zu
