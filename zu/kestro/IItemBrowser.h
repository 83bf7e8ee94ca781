// Browsing: the entries below a path, and the entry of one path, without touching what they
// describe. The configuration subsystem answers it for the whole tree, every monad for its own
// items (the empty URL names the monad itself).
//
// Declaration order is the order of the virtual table slots, which monad libraries built apart
// rely on.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/config/BrowseItem.h"
#include "zu/vor/Vector.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>

namespace zu {
namespace kestro {

// The answers of browseFolder and getItem.
constexpr std::uint32_t k_BrowseNotFound = 1; // nothing at the URL; the result is left alone
constexpr std::uint32_t k_BrowseSuccess = 2;

class IItemBrowser {
public:
    virtual ~IItemBrowser() = default;
    // The entries below url into items.
    virtual std::uint32_t browseFolder(const zu::vor::WendoURL& url, zu::vor::Vector<BrowseItem>& items) = 0;
    // The entry of url into item.
    virtual std::uint32_t getItem(const zu::vor::WendoURL& url, BrowseItem& item) = 0;
};

} // namespace kestro
} // namespace zu
