// The callbacks of the timers: a one-shot timer calls call_1; a pulse timer calls call_1 at the
// end of its duration and call_2 at the end of the rest of its period. Calls run on the message
// thread, inside the timer queue's firing pass.
#pragma once

namespace zu {
namespace kestro {
namespace timer {

class callable1 {
public:
    // The timer owns its callback and calls this exactly once, when the timer is destroyed or
    // its queue dies (or its construction fails).
    virtual void release() = 0;
    virtual ~callable1() = default;
    virtual void call_1() {}
};

class callable2 : public callable1 {
public:
    virtual void call_2() {}
};

} // namespace timer
} // namespace kestro
} // namespace zu
