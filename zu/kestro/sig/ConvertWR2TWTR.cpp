/*
 * Instantiates once the ten untimed-to-timed pairs that the header declares extern.
 */
#include "zu/kestro/sig/ConvertWR2TWTR.h"

namespace zu {
namespace kestro {
namespace sig {

template class ConvertWR2TWTR<bool, VarData>;
template class ConvertWR2TWTR<double, VarData>;
template class ConvertWR2TWTR<zu::vor::NarrowString, VarData>;
template class ConvertWR2TWTR<VarData, bool>;
template class ConvertWR2TWTR<VarData, double>;
template class ConvertWR2TWTR<VarData, zu::vor::NarrowString>;
// Equal types are needed here too: the value is only copied, but the timed sink must still be
// given a stamp.
template class ConvertWR2TWTR<bool, bool>;
template class ConvertWR2TWTR<double, double>;
template class ConvertWR2TWTR<zu::vor::NarrowString, zu::vor::NarrowString>;
template class ConvertWR2TWTR<VarData, VarData>;

} // namespace sig
} // namespace kestro
} // namespace zu
