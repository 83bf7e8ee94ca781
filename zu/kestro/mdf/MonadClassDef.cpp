#include "zu/kestro/mdf/MonadClassDef.h"

namespace zu {
namespace kestro {
namespace mdf {

MonadClassDef::MonadClassDef(const zu::vor::WideString& name, Factory factory)
    : m_name(name), m_factory(factory) {}

MonadClassDef::~MonadClassDef() = default;

} // namespace mdf
} // namespace kestro
} // namespace zu
