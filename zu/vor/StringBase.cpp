#include "zu/vor/StringBase.h"

namespace zu {
namespace vor {

// Both instances are compiled here once, every member of each.
template class StringBase<char, WChar, WChar>;
template class StringBase<WChar, char, WChar>;

} // namespace vor
} // namespace zu
