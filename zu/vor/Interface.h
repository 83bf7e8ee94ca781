// The root of the numbered interfaces: a caller fetches one by id (getInterface) and casts it to
// what it needs with dynamic_cast; deleting through it reaches the whole object.
#pragma once

namespace zu {
namespace vor {

class Interface {
public:
    virtual ~Interface() = default;
};

} // namespace vor
} // namespace zu
