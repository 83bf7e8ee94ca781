// The storage binding's errors. ZELException carries a storage status as its error code and the
// file and line of the storage operation that converted it; the two fixed ones report a store
// without engine object and a storage library without configuration interface.
#pragma once

#include "zu/kestro/config/ConfigurationException.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/vor/ExceptionBase.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class ZELException : public ConfigurationException {
public:
    // "A CzelException was encountered (0x...)" with the caught status; no file or line yet.
    explicit ZELException(const CzelException& caught);
    // The message, then ": 0x..." with the status; no file or line.
    ZELException(const char* message, std::int32_t status);
    // A copy that records where it was thrown.
    ZELException(const ZELException& other, const char* file, std::uint32_t line);
    ZELException(const ZELException&) = default;

    std::int32_t getErrorCode() const noexcept override { return static_cast<std::int32_t>(whatcode()); }
};

// What every storage operation does with a failed store call: a ZELException made from it, with
// the operation's own file and line. Only CzelException is converted, so conversions never stack.
[[noreturn]] void ThrowConverted(const CzelException& caught, const char* file, std::uint32_t line);
// A ZELException made from a message and a status, thrown with its file and line.
[[noreturn]] void ThrowStatus(const char* message, std::int32_t status, const char* file, std::uint32_t line);

ZU_PLAIN_EXCEPTION(ZELKestroObjNotFound, vor::exception::Exception,
                   "Not Found: zel::Kestro not in zel database", vor::exception::ErrorCode(0x8ABC8001u));
ZU_PLAIN_EXCEPTION(ZELKstCfgInterfaceNotFound, vor::exception::Exception,
                   "Not Found: YOM configuration interface for Kestro.",
                   vor::exception::ErrorCode(0x8ABC8003u));

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
