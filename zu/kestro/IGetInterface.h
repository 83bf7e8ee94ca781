// Further interfaces of an object by number: a caller that holds some interface of the object
// reaches this one by dynamic_cast, asks for an id (InterfaceIDs.h) and casts the answer to the
// interface the id names. Null when the object has no interface under that id.
#pragma once

#include <cstdint>

namespace zu {
namespace vor {
class Interface;
} // namespace vor

namespace kestro {

class IGetInterface {
public:
    virtual zu::vor::Interface* getInterface(std::uint32_t id) = 0;

protected:
    // Not virtual and not public: nothing is deleted through this interface.
    ~IGetInterface() = default;
};

} // namespace kestro
} // namespace zu
