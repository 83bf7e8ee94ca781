#include "zu/kestro/plugin/GetPlugInID.h"

#include "zu/vor/WChar.h"

namespace zu {
namespace kestro {
namespace plugin {

namespace {

struct KnownPlugIn {
    const zu::vor::WChar* name;
    std::uint32_t id;
};

// Searched in this order; the first match gives the id.
constexpr KnownPlugIn k_KnownPlugIns[] = {
    {u"", 0},
    {u"WendoRTClient", k_RTClientPlugInID},
    {u"WendoRTServer", k_RTServerPlugInID},
    {u"ZU Gantrel Plugin.", k_GantrelPlugInID},
    {u"Varkoth 5", k_VarkothPlugInID},
    {u"ZEL", k_ZELPlugInID},
};

} // namespace

std::uint32_t GetPlugInID(const zu::vor::WideString& name) {
    for (const KnownPlugIn& known : k_KnownPlugIns) {
        if (name.equalsNoCase(known.name)) {
            return known.id;
        }
    }
    return 0;
}

} // namespace plugin
} // namespace kestro
} // namespace zu
