/*
 * Instantiates the six untimed pairs declared extern in the header; equal types are absent because
 * without a timing change they need no converter.
 */
#include "zu/kestro/sig/ConvertWR2WR.h"

namespace zu {
namespace kestro {
namespace sig {

template class ConvertWR2WR<bool, VarData>;
template class ConvertWR2WR<double, VarData>;
template class ConvertWR2WR<zu::vor::NarrowString, VarData>;
template class ConvertWR2WR<VarData, bool>;
template class ConvertWR2WR<VarData, double>;
template class ConvertWR2WR<VarData, zu::vor::NarrowString>;

} // namespace sig
} // namespace kestro
} // namespace zu
