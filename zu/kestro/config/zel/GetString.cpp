/*
 * Reads one text property into a WideString and gives the store's buffer back on the way out; a
 * CzelException leaves through ThrowConverted.
 */
#include "zu/kestro/config/zel/Properties.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/YomInitialize.h"
#include "zu/kestro/config/zel/ZELException.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

vor::WideString GetString(const ObjectHolder& object, std::uint32_t prop) {
    try {
        char16_t* text = checked::GetString(object.get(), prop);
        // The returned WideString is built before this guard's destructor runs, so the buffer can
        // still be read then, and it is freed even when that construction throws.
        struct Freed {
            char16_t* text;
            ~Freed() {
                if (text != nullptr)
                    YomFree(text);
            }
        } freed{text};
        return vor::WideString(text);
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/GetString", __LINE__);
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
