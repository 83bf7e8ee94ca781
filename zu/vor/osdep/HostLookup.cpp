/*
 * Asks the resolver once and lets callers walk the chain it returned. The lookup owns that chain
 * and frees it on destruction, so iterators, which only point into it, must not outlive it. Both
 * iterators share one scheme: step to the next entry, then settle on the first usable one at or
 * after it.
 */
#include "zu/vor/osdep/HostLookup.h"

#include "zu/vor/osdep/OSException.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zu {
namespace vor {
namespace osdep {

HostLookup::AddressIterator::AddressIterator(const addrinfo* entry) : entry_(entry) {
    settle();
}

void HostLookup::AddressIterator::next() {
    if (entry_ != nullptr) {
        entry_ = entry_->ai_next;
    }
    // If this throws on an entry, entry_ still stands on that entry, so a further next() steps
    // past it.
    settle();
}

void HostLookup::AddressIterator::settle() {
    while (entry_ != nullptr) {
        if (AssignAddressFromAddrInfo(*entry_, address_)) {
            return;
        }
        entry_ = entry_->ai_next;
    }
    address_.clear();
}

HostLookup::NameIterator::NameIterator(const addrinfo* entry) noexcept : entry_(entry) {
    settle();
}

void HostLookup::NameIterator::next() noexcept {
    if (entry_ != nullptr) {
        entry_ = entry_->ai_next;
    }
    settle();
}

void HostLookup::NameIterator::settle() noexcept {
    while (entry_ != nullptr && entry_->ai_canonname == nullptr) {
        entry_ = entry_->ai_next;
    }
}

NarrowString HostLookup::NameIterator::current() const {
    return NarrowString(entry_->ai_canonname);
}

HostLookup::HostLookup(const WideString& name, std::uint32_t flags) : flags_(flags), result_(nullptr) {
    const NarrowString narrow(name);
    addrinfo hints{};
    hints.ai_family = (flags & k_IPv4Only) != 0 ? AF_INET : AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    hints.ai_flags = (flags & k_CanonicalNames) != 0 ? AI_CANONNAME : 0;
    if (getaddrinfo(narrow.c_str(), nullptr, &hints, &result_) != 0) {
        result_ = nullptr;
        // The destructor does not run after a throwing constructor, and a failed query leaves no
        // list to free.
        throw NotResolvedException(k_SourceFile, k_NotResolvedLine);
    }
}

HostLookup::~HostLookup() {
    if (result_ != nullptr) {
        freeaddrinfo(result_);
    }
}

} // namespace osdep
} // namespace vor
} // namespace zu
