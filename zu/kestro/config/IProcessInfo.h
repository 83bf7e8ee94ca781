// What the monads of a process learn of it: whether its values and its events are logged, as the
// data-logger plug-in serving the process answers (the configured flags when it cannot tell).
//
// Declaration order is the order of the virtual table slots: monad libraries built apart call
// through it.
#pragma once

namespace zu {
namespace kestro {
namespace config {

class IProcessInfo {
public:
    virtual bool logging() const = 0;
    virtual bool eventLogging() const = 0;

protected:
    // Processes end with their nodes, never through this interface.
    ~IProcessInfo() = default;
};

} // namespace config
} // namespace kestro
} // namespace zu
