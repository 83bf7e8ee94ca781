/*
 * Fallbacks for the value types an item does not override; a getValue that lands here leaves both
 * value and time unwritten, so callers must test the answer before using either.
 */
#include "zu/monads/tag/IInputDataItem.h"

namespace zu {
namespace monads {
namespace tag {

void IInputDataItem::newValue(const double&, const zu::vor::AbsTime&) {}
void IInputDataItem::newValue(const bool&, const zu::vor::AbsTime&) {}
void IInputDataItem::newValue(const VarData&, const zu::vor::AbsTime&) {}

bool IInputDataItem::getValue(double&, zu::vor::AbsTime&) {
    return false;
}
bool IInputDataItem::getValue(bool&, zu::vor::AbsTime&) {
    return false;
}
bool IInputDataItem::getValue(VarData&, zu::vor::AbsTime&) {
    return false;
}

} // namespace tag
} // namespace monads
} // namespace zu
