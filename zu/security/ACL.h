// An access-control list: entries that grant or deny rights to principals (ACEs) and to hosts
// (host entries), walked front to back, and the denyUnresolvedHosts flag: when set, a host entry
// whose name cannot be resolved, or a caller whose address has no confirmed name, still
// contributes the denials of the entries concerned.
//
// Serialised form: size, presence (1 ACE list, 2 host list, 8 denyUnresolvedHosts), then each
// list present as a count and that many records. Lists are written only when not empty.
//
// Lists are values used on the engine's message thread. Evaluation may block in host-name
// lookups.
#pragma once

#include "zu/security/ACE.h"
#include "zu/security/AccessRights.h"
#include "zu/security/HostEntry.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include "IAccessToken.h"

#include <cstdint>

namespace zu {
namespace security {

class ACL {
public:
    using ACEList = vor::Vector<ACE>;
    using HostList = vor::Vector<HostEntry>;

    // Empty lists and the flag; with addWildcardHost, the host entry "*" with full access.
    // ACL(false, true) is the default list.
    ACL(bool denyUnresolvedHosts, bool addWildcardHost);
    // Reads a serialised list and moves the cursor to its start plus its stored size.
    // DeserializationError for a short or inconsistent record at any level (the cursor does not
    // move then).
    ACL(const std::uint8_t*& cursor, const std::uint8_t* end);
    ACL(const ACL&) = default;
    ACL& operator=(const ACL&) = default;
    virtual ~ACL() = default;

    // Both lists equal element by element, in order, and equal flags.
    bool operator==(const ACL& other) const;

    const ACEList& getACEs() const noexcept { return aces; }
    const HostList& getHostEntries() const noexcept { return hosts; }
    bool getDenyUnresolvedHosts() const noexcept { return denyUnresolvedHosts; }

    // The first entry whose host equals the text without regard to ASCII case gets the rights
    // (false); without one a new entry is appended (true).
    bool addHostEntry(const vor::WideString& host, const AccessRights& rights);
    // The first ACE with both ids, or the end.
    ACEList::const_iterator findACE(const vor::Guid& domainID, const vor::Guid& principalID) const noexcept;
    // The first entry whose host equals the text without regard to ASCII case, or the end.
    HostList::const_iterator findHostEntry(const vor::WideString& host) const noexcept;

    // other's host entries, then its ACEs, merged into the entries of the same host (or the same
    // ids) where there are some, else appended; other's denyUnresolvedHosts is added to ours, so
    // that a node's setting reaches the effective list built from the default one.
    void merge(const ACL& other);

    // The rights of the token's caller: the user rights from the ACEs and the host rights from
    // the host entries, each with its unspecified rights denied, merged (a right is granted only
    // when both grant it). A null token gets no rights. flags has no influence.
    AccessRights getAccessRights(const AccessTokenPtr& token, std::uint32_t flags) const;

    // OutOfRange when the size passes 32 bits.
    std::uint32_t getSerializedSize() const;
    // BufferOverflow, nothing written, when the whole record does not fit.
    void serialize(std::uint8_t*& cursor, const std::uint8_t* end) const;

private:
    AccessRights userRights(const IAccessToken& token) const;
    AccessRights hostRights(std::uint32_t address) const;

    ACEList aces;
    HostList hosts;
    bool denyUnresolvedHosts;
};

} // namespace security
} // namespace zu
