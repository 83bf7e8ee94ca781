// The counted root of the timer queue's and the timers' interfaces.
#pragma once

namespace zu {
namespace kestro {
namespace timer {

class Interface {
public:
    virtual void addRef() = 0;
    // Gives up one reference; the object deletes itself at the last one.
    virtual void release() = 0;

protected:
    // Objects go away through release(), never through delete.
    virtual ~Interface() = default;
};

} // namespace timer
} // namespace kestro
} // namespace zu
