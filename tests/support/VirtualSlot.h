// The virtual table slot of a virtual member function, for tests that pin the slot order of an
// interface that libraries built apart call through. Both builds follow the common C++ ABI of
// their platforms, in which a pointer to a virtual member holds 1 plus the slot's byte offset
// in the table; a destructor takes two slots (complete object, then deleting).
#pragma once

#include <cstddef>
#include <cstring>

namespace testsupport {

// -1 for a member that is not virtual.
template <typename Member>
std::ptrdiff_t VirtualSlot(Member member) {
    struct Representation {
        std::ptrdiff_t ptr;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Member) == sizeof(Representation), "a pointer to member is two words");
    Representation r;
    std::memcpy(&r, &member, sizeof r);
    if ((r.ptr & 1) == 0) {
        return -1;
    }
    return static_cast<std::ptrdiff_t>((r.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
}

} // namespace testsupport
