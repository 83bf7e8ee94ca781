// The environment's default locale, built once during static initialisation.
// Character classes and case folding of the system do not go through it: they use the local
// ASCII rules, which behave alike on every build and in every environment.
#pragma once

#include <locale>

namespace zu {
namespace vor {
namespace osdep {

// The process's one default locale object; it exists before any thread of the module runs.
const std::locale& GetDefaultSystemLocale();

// Builds a new locale from the environment (the name ""), all categories; the "C" locale when
// the environment names one that does not exist.
std::locale GetDefaultSystemLocaleHelper();

} // namespace osdep
} // namespace vor
} // namespace zu
