// Decides whether a new value differs enough from the cached one to be taken. The bodies here
// take every value; a deadband overrides the kinds it compares.
#pragma once

#include "wendo/qystatic/VarData.h"

namespace zu {
namespace monads {
namespace tag {

class IDeadband {
public:
    IDeadband() = default;
    IDeadband(const IDeadband&) = delete;
    IDeadband& operator=(const IDeadband&) = delete;
    virtual ~IDeadband() = default;

    virtual bool newValue(const double& newValue, const double& oldValue) const;
    virtual bool newValue(const bool& newValue, const bool& oldValue) const;
    virtual bool newValue(const VarData& newValue, const VarData& oldValue) const;
};

} // namespace tag
} // namespace monads
} // namespace zu
