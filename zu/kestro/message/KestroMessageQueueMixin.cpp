#include "zu/kestro/message/KestroMessageQueueMixin.h"

namespace zu {
namespace kestro {
namespace message {

IQueueFactory* KestroMessageQueueMixin::queueFactory_ = nullptr;
std::uint32_t KestroMessageQueueMixin::kestroQueueID_ = 0;

} // namespace message
} // namespace kestro
} // namespace zu
