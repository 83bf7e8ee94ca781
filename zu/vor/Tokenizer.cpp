#include "zu/vor/Tokenizer.h"

namespace zu {
namespace vor {

template class Tokenizer<NarrowString>;

} // namespace vor
} // namespace zu
