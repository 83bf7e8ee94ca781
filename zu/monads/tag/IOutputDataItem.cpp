/*
 * Since these bodies are not pure, an item for double needs only its own override; a bool read
 * through it ends here, returning false with both arguments unwritten.
 */
#include "zu/monads/tag/IOutputDataItem.h"

namespace zu {
namespace monads {
namespace tag {

void IOutputDataItem::newValue(const double&, const zu::vor::AbsTime&) {}
void IOutputDataItem::newValue(const bool&, const zu::vor::AbsTime&) {}
void IOutputDataItem::newValue(const VarData&, const zu::vor::AbsTime&) {}

bool IOutputDataItem::getValue(double&, zu::vor::AbsTime&) {
    return false;
}
bool IOutputDataItem::getValue(bool&, zu::vor::AbsTime&) {
    return false;
}
bool IOutputDataItem::getValue(VarData&, zu::vor::AbsTime&) {
    return false;
}

} // namespace tag
} // namespace monads
} // namespace zu
