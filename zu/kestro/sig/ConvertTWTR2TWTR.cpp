/*
 * Holds the single explicit instantiation of each of the six timed pairs the header declares
 * extern; users of a pair link to the definition here.
 */
#include "zu/kestro/sig/ConvertTWTR2TWTR.h"

namespace zu {
namespace kestro {
namespace sig {

template class ConvertTWTR2TWTR<bool, VarData>;
template class ConvertTWTR2TWTR<double, VarData>;
template class ConvertTWTR2TWTR<zu::vor::NarrowString, VarData>;
template class ConvertTWTR2TWTR<VarData, bool>;
template class ConvertTWTR2TWTR<VarData, double>;
template class ConvertTWTR2TWTR<VarData, zu::vor::NarrowString>;

} // namespace sig
} // namespace kestro
} // namespace zu
