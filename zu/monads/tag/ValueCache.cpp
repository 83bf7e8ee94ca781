#include "zu/monads/tag/ValueCache.h"

namespace zu {
namespace monads {
namespace tag {

template class ValueCache<double>;
template class ValueCache<bool>;
template class ValueCache<VarData>;

} // namespace tag
} // namespace monads
} // namespace zu
