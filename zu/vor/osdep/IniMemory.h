// The heap of the INI parser and its records.
//
// The parser reports every failure as a status word, never by an exception, so it
// allocates through these plain functions, which answer null when memory runs out.
#pragma once

#include <cstddef>

namespace zu {
namespace vor {
namespace osdep {

// Storage of size bytes (at least one), or null.
void* IniMemAlloc(std::size_t size) noexcept;

// Resizes p (null: allocates). Null when memory runs out; p then stays valid and unchanged.
void* IniMemRealloc(void* p, std::size_t size) noexcept;

// Releases p; nothing for null.
void IniMemFree(void* p) noexcept;

// A zero-terminated heap copy of the first length bytes of text, or null.
char* IniMemCopyText(const char* text, std::size_t length) noexcept;

} // namespace osdep
} // namespace vor
} // namespace zu
