/*
 * Supplies empty defaults, so a derived source overrides only the upstream calls it acts on.
 */
#include "zu/kestro/sig/SourceBase.h"

namespace zu {
namespace kestro {

void SourceBase::activate() {}

void SourceBase::deactivate() {}

void SourceBase::escape(IRequestSource::EscapeCommand, const VarData&) {}

ITimeGroup* SourceBase::getTimeGroup() {
    return nullptr;
}

} // namespace kestro
} // namespace zu
