#include "zu/kestro/sig/ValueConversion.h"

namespace zu {
namespace kestro {
namespace sig {

void ValueConversion<VarData, zu::vor::NarrowString>::apply(const VarData& from, zu::vor::NarrowString& to) {
    VarData copy(from);
    // Only the code counts: a narrow text with other bits in its type word is read as it is.
    if (copy.getTypeCode() != VarData::k_AnsiString) {
        copy.changeType(VarData::k_AnsiString);
    }
    zu::vor::NarrowString text;
    copy.getAnsiString(text);
    to.assign(text.c_str(), text.size());
}

} // namespace sig
} // namespace kestro
} // namespace zu
