// The failure of one call into the storage service: what() is the method's text (for example
// "IzelObject::SetString"), status the negative status it answered. It stands outside the
// engine's exception family; the storage layer's operations turn it into a ZELException.
#pragma once

#include "zel.h"

#include <cstdint>
#include <stdexcept>
#include <string>

class CzelException : public std::runtime_error {
public:
    // The interface and its id are accepted and not kept.
    CzelException(const std::string& method, const void* interface, const ZELGUID& iid, std::int32_t status);

    std::int32_t status;
    // For the service's own description of a failure; nothing fills or reads them.
    std::u16string description;
    std::u16string source;
    std::u16string helpFile;
    std::uint32_t helpContext = 0;
};
