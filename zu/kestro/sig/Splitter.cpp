#include "zu/kestro/sig/Splitter.h"

#include "wendo/qystatic/VarData.h"

// The tables and type information of the splitters and their outputs live here, once, so that the
// wiring's checked casts agree across the engine.

namespace zu {
namespace kestro {
namespace sig {

IOneToMany::~IOneToMany() = default;
IManySource::~IManySource() = default;

#define ZU_KESTRO_SPLITTERS_INSTANTIATE(T)                                                                   \
    template class OneToMany<ManySourceW<T>>;                                                                \
    template class OneToMany<ManySourceTW<T>>;                                                               \
    template class ManySource<OneToMany<ManySourceW<T>>>;                                                    \
    template class ManySource<OneToMany<ManySourceTW<T>>>;                                                   \
    template class ManySourceW<T>;                                                                           \
    template class ManySourceTW<T>;                                                                          \
    template class SplitterW<T>;                                                                             \
    template class SplitterTW<T>;
ZU_KESTRO_SPLITTERS_INSTANTIATE(::VarData)
ZU_KESTRO_SPLITTERS_INSTANTIATE(double)
ZU_KESTRO_SPLITTERS_INSTANTIATE(bool)
ZU_KESTRO_SPLITTERS_INSTANTIATE(zu::vor::NarrowString)
#undef ZU_KESTRO_SPLITTERS_INSTANTIATE

} // namespace sig
} // namespace kestro
} // namespace zu
