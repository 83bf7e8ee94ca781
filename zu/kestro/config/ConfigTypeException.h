// The refusal of a change of the configuration tree under the conflict rule of configuration
// types (ConfigTypeInfo::canModify). Thrown with the file and line of the refusing check.
#pragma once

#include "zu/vor/ExceptionBase.h"

namespace zu {
namespace kestro {
namespace config {

ZU_PLAIN_EXCEPTION(ConfigTypeException, vor::exception::Exception,
                   "Configuration conflict with a higher priority configuration.",
                   vor::exception::ErrorCode(0x8BBB0040u));

} // namespace config
} // namespace kestro
} // namespace zu
