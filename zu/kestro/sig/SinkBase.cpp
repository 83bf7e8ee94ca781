#include "zu/kestro/sig/SinkBase.h"

namespace zu {
namespace kestro {

SinkBase::~SinkBase() = default;

} // namespace kestro
} // namespace zu
