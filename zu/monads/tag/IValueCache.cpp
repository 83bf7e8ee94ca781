/*
 * Gives a cache of one value kind harmless answers for the other kinds; only newBreak is left
 * pure, so that one each concrete cache has to supply.
 */
#include "zu/monads/tag/IValueCache.h"

namespace zu {
namespace monads {
namespace tag {

bool IValueCache::getValue(double&) const {
    return false;
}

bool IValueCache::getValue(bool&) const {
    return false;
}

bool IValueCache::getValue(VarData&) const {
    return false;
}

bool IValueCache::getValue(double&, zu::vor::AbsTime&) const {
    return false;
}

bool IValueCache::getValue(bool&, zu::vor::AbsTime&) const {
    return false;
}

bool IValueCache::getValue(VarData&, zu::vor::AbsTime&) const {
    return false;
}

bool IValueCache::getVarData(VarData&) const {
    return false;
}

void IValueCache::setValue(const double&) {}

void IValueCache::setValue(const bool&) {}

void IValueCache::setValue(const VarData&) {}

void IValueCache::setValue(const double&, const zu::vor::AbsTime&) {}

void IValueCache::setValue(const bool&, const zu::vor::AbsTime&) {}

void IValueCache::setValue(const VarData&, const zu::vor::AbsTime&) {}

// Not routed to the setValue overloads: a cache that overrides only those still loses what comes
// in as VarData.
void IValueCache::setVarData(const VarData&) {}

} // namespace tag
} // namespace monads
} // namespace zu
