/*
 * Instantiates once the ten timed-to-untimed pairs that the header declares extern.
 */
#include "zu/kestro/sig/ConvertTWTR2WR.h"

namespace zu {
namespace kestro {
namespace sig {

template class ConvertTWTR2WR<bool, VarData>;
template class ConvertTWTR2WR<double, VarData>;
template class ConvertTWTR2WR<zu::vor::NarrowString, VarData>;
template class ConvertTWTR2WR<VarData, bool>;
template class ConvertTWTR2WR<VarData, double>;
template class ConvertTWTR2WR<VarData, zu::vor::NarrowString>;
// Equal types still need a converter here because the timing changes; the value is copied and its
// time goes to the group.
template class ConvertTWTR2WR<bool, bool>;
template class ConvertTWTR2WR<double, double>;
template class ConvertTWTR2WR<zu::vor::NarrowString, zu::vor::NarrowString>;
template class ConvertTWTR2WR<VarData, VarData>;

} // namespace sig
} // namespace kestro
} // namespace zu
