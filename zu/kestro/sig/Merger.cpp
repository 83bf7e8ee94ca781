#include "zu/kestro/sig/Merger.h"

#include "wendo/qystatic/VarData.h"

// The tables and type information of the mergers and their inputs live here, once, so that the
// wiring's checked casts agree across the engine.

namespace zu {
namespace kestro {
namespace sig {

IManyToOne::~IManyToOne() = default;
IManySink::~IManySink() = default;

#define ZU_KESTRO_MERGERS_INSTANTIATE(T)                                                                     \
    template class ManyToOne<ManySinkW<T>>;                                                                  \
    template class ManyToOne<ManySinkTW<T>>;                                                                 \
    template class ManySink<ManyToOne<ManySinkW<T>>>;                                                        \
    template class ManySink<ManyToOne<ManySinkTW<T>>>;                                                       \
    template class ManySinkW<T>;                                                                             \
    template class ManySinkTW<T>;                                                                            \
    template class MergerW<T>;                                                                               \
    template class MergerTW<T>;
ZU_KESTRO_MERGERS_INSTANTIATE(::VarData)
ZU_KESTRO_MERGERS_INSTANTIATE(double)
ZU_KESTRO_MERGERS_INSTANTIATE(bool)
ZU_KESTRO_MERGERS_INSTANTIATE(zu::vor::NarrowString)
#undef ZU_KESTRO_MERGERS_INSTANTIATE

} // namespace sig
} // namespace kestro
} // namespace zu
