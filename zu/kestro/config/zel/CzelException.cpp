/*
 * Keeps the method text as what() and the status beside it.
 */
#include "zu/kestro/config/zel/CzelException.h"

CzelException::CzelException(const std::string& method, const void*, const ZELGUID&, std::int32_t status)
    : std::runtime_error(method), status(status) {}
