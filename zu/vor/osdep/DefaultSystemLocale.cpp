#include "zu/vor/osdep/DefaultSystemLocale.h"

#include <exception>

namespace zu {
namespace vor {
namespace osdep {

std::locale GetDefaultSystemLocaleHelper() {
    try {
        return std::locale(std::locale::classic(), "", std::locale::all);
    } catch (const std::exception&) {
        return std::locale(std::locale::classic(), "C", std::locale::all);
    }
}

const std::locale& GetDefaultSystemLocale() {
    static const std::locale k_DEFAULT_SYSTEM_LOCALE = GetDefaultSystemLocaleHelper();
    return k_DEFAULT_SYSTEM_LOCALE;
}

namespace {
// The first use, so that the object is built before any thread of the module starts.
[[maybe_unused]] const std::locale& s_builtAtLoad = GetDefaultSystemLocale();
} // namespace

} // namespace osdep
} // namespace vor
} // namespace zu
