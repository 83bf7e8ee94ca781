// One resolver query for a host name, and walks over the IPv4 addresses and canonical names of
// its result in the resolver's order.
//
//     HostLookup lookup(u"localhost", HostLookup::k_IPv4Only);
//     for (auto it = lookup.beginAddresses(); it != lookup.endAddresses(); it.next()) {
//         use(it.current().toIPv4());
//     }
#pragma once

#include "zu/vor/Noncopyable.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/IPAddress.h"

#include <cstdint>

struct addrinfo;

namespace zu {
namespace vor {
namespace osdep {

class HostLookup : public Noncopyable {
public:
    static constexpr const char* k_SourceFile = "zu/vor/osdep/HostLookup";
    static constexpr std::uint32_t k_NotResolvedLine = 257;

    // Flags; other bits are ignored.
    static constexpr std::uint32_t k_IPv4Only = 2;       // ask for IPv4 addresses only
    static constexpr std::uint32_t k_CanonicalNames = 4; // ask for the canonical names

    // Walks the entries that carry an address. Built on any entry of a chain (null is the end);
    // it stops at the first entry with an address at or after it. current() is cleared at the
    // end. Construction and next() throw what AssignAddressFromAddrInfo throws (NotImplemented
    // for an IPv6 entry, InvalidArgument for a malformed one).
    class AddressIterator {
    public:
        explicit AddressIterator(const addrinfo* entry);
        void next();
        AddressIterator& operator++() {
            next();
            return *this;
        }
        const IPAddress& current() const noexcept { return address_; }
        // The entry of the current address; null at the end.
        const addrinfo* entry() const noexcept { return entry_; }
        // Iterators are equal when they stand on the same entry.
        bool operator==(const AddressIterator& other) const noexcept { return entry_ == other.entry_; }
        bool operator!=(const AddressIterator& other) const noexcept { return entry_ != other.entry_; }

    private:
        void settle();

        IPAddress address_;
        const addrinfo* entry_;
    };

    // Walks the entries that carry a canonical name. current() must not be called at the end.
    class NameIterator {
    public:
        explicit NameIterator(const addrinfo* entry) noexcept;
        void next() noexcept;
        NameIterator& operator++() noexcept {
            next();
            return *this;
        }
        NarrowString current() const;
        const addrinfo* entry() const noexcept { return entry_; }
        bool operator==(const NameIterator& other) const noexcept { return entry_ == other.entry_; }
        bool operator!=(const NameIterator& other) const noexcept { return entry_ != other.entry_; }

    private:
        void settle() noexcept;

        const addrinfo* entry_;
    };

    // Resolves at once: the name, converted to narrow text with the default locale, goes to
    // getaddrinfo for UDP datagram sockets, AF_INET with k_IPv4Only and AF_UNSPEC without it,
    // AI_CANONNAME with k_CanonicalNames. A failed query throws NotResolvedException
    // ("zu/vor/osdep/HostLookup", line 257).
    HostLookup(const WideString& name, std::uint32_t flags);
    // Releases the result list.
    virtual ~HostLookup();

    std::uint32_t getFlags() const noexcept { return flags_; }
    // The first entry of the result list.
    const addrinfo* getResult() const noexcept { return result_; }

    AddressIterator beginAddresses() const { return AddressIterator(result_); }
    AddressIterator endAddresses() const { return AddressIterator(nullptr); }
    NameIterator beginNames() const noexcept { return NameIterator(result_); }
    NameIterator endNames() const noexcept { return NameIterator(nullptr); }

private:
    std::uint32_t flags_;
    addrinfo* result_;
};

} // namespace osdep
} // namespace vor
} // namespace zu
