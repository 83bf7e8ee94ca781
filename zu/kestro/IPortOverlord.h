// The object of the optional serial-port module: it hands out the port factory that monads
// receive from their host. The engine keeps it while it runs and gives it up with release().
//
// Declaration order is the order of the virtual table slots: the module is built apart.
#pragma once

namespace zu {
namespace kestro {

class IPortFactory;

class IPortOverlord {
public:
    virtual IPortFactory* getPortFactory() = 0;
    virtual void release() = 0;

protected:
    // Not virtual and not public: the overlord ends through release().
    ~IPortOverlord() = default;
};

} // namespace kestro
} // namespace zu
