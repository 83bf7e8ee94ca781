// The wide text unit of the whole system: one UTF-16 code unit, 16 bits on every platform.
#pragma once

namespace zu {
namespace vor {

using WChar = char16_t;

} // namespace vor
} // namespace zu
