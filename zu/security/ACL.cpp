#include "zu/security/ACL.h"

#include "zu/security/HostPattern.h"
#include "zu/security/SecurityRecord.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/SafeInteger.h"
#include "zu/vor/Serialize.h"
#include "zu/vor/osdep/GetRemoteHostAddresses.h"
#include "zu/vor/osdep/GetRemoteHostName.h"
#include "zu/vor/osdep/HostInfo.h"
#include "zu/vor/osdep/OSException.h"

#include <cstdio>

namespace zu {
namespace security {

namespace {

constexpr std::uint32_t k_ACEsPresent = 1;
constexpr std::uint32_t k_HostsPresent = 2;
constexpr std::uint32_t k_DenyUnresolvedHosts = 8;
// The best specificity of an exact text match: above every pattern's.
constexpr std::uint32_t k_ExactMatch = 0x7FFFFFFFu;

// The dotted text of an address, its top byte first.
vor::WideString DottedText(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(address >> 24), unsigned((address >> 16) & 0xFF),
                  unsigned((address >> 8) & 0xFF), unsigned(address & 0xFF));
    return vor::WideString(text);
}

bool Contains(const vor::Vector<std::uint32_t>& list, std::uint32_t value) noexcept {
    for (std::uint32_t v : list) {
        if (v == value) {
            return true;
        }
    }
    return false;
}

bool Contains(const vor::Vector<vor::Guid>& list, const vor::Guid& value) noexcept {
    for (const vor::Guid& g : list) {
        if (g == value) {
            return true;
        }
    }
    return false;
}

// Does the exact host text name the caller at address? Failures of the lookups pass on.
bool NamesCaller(const vor::WideString& host, std::uint32_t address) {
    if (vor::osdep::IsLocalAddress(address) && vor::osdep::IsLocalHostName(host)) {
        return true;
    }
    vor::Vector<std::uint32_t> addresses;
    vor::osdep::GetRemoteHostAddresses(host, addresses);
    return Contains(addresses, address);
}

// The host name of the caller, confirmed: a name counts only when it resolves back to the
// address, since whoever controls a reverse zone could otherwise name any host. This computer's
// addresses are named by their own address text and need no confirmation. NotResolvedException
// when there is no confirmed name.
vor::WideString ConfirmedName(std::uint32_t address) {
    vor::NarrowString name;
    vor::osdep::GetRemoteHostName(name, address, false);
    const vor::WideString wide(name);
    if (!vor::osdep::IsLocalAddress(address)) {
        vor::Vector<std::uint32_t> addresses;
        vor::osdep::GetRemoteHostAddresses(wide, addresses);
        if (!Contains(addresses, address)) {
            throw vor::osdep::NotResolvedException();
        }
    }
    return wide;
}

// The competition of step 2 and 3: a more specific match replaces, an equally specific one
// merges; an exact text match beats every pattern.
struct Best {
    AccessRights rights;
    std::uint32_t specificity = 0;
    bool exact = false;

    void pattern(const AccessRights& r, std::uint32_t d) noexcept {
        if (d > specificity) {
            rights = r;
            specificity = d;
        } else if (d == specificity) {
            rights.merge(r);
        }
    }
    void exactText(const AccessRights& r) noexcept {
        if (!exact) {
            rights = r;
            specificity = k_ExactMatch;
            exact = true;
        } else {
            rights.merge(r);
        }
    }
};

// Merges the entry's rights into the one found in the list, or appends a copy when found is
// the end.
template <typename T>
void MergeOrAppend(vor::Vector<T>& list, const T* found, const T& entry) {
    if (found == list.end()) {
        list.push_back(entry);
        return;
    }
    T& mine = list[static_cast<std::uint32_t>(found - list.begin())];
    AccessRights rights = mine.getRights();
    rights.merge(entry.getRights());
    mine.setRights(rights);
}

} // namespace

ACL::ACL(bool denyUnresolvedHosts, bool addWildcardHost) : denyUnresolvedHosts(denyUnresolvedHosts) {
    if (addWildcardHost) {
        addHostEntry(vor::WideString(u"*"), AccessRights::fullAccess);
    }
}

ACL::ACL(const std::uint8_t*& cursor, const std::uint8_t* end) : denyUnresolvedHosts(false) {
    const record::Frame frame = record::ReadFrame(cursor, end);
    const std::uint8_t* p = frame.fields;
    if ((frame.presence & k_ACEsPresent) != 0) {
        record::ReadList(aces, p, frame.end);
    }
    if ((frame.presence & k_HostsPresent) != 0) {
        record::ReadList(hosts, p, frame.end);
    }
    denyUnresolvedHosts = (frame.presence & k_DenyUnresolvedHosts) != 0;
    cursor = frame.end;
}

bool ACL::operator==(const ACL& other) const {
    return denyUnresolvedHosts == other.denyUnresolvedHosts && aces == other.aces && hosts == other.hosts;
}

bool ACL::addHostEntry(const vor::WideString& host, const AccessRights& rights) {
    for (HostEntry& e : hosts) {
        if (e.getHost().equalsNoCase(host)) {
            e.setRights(rights);
            return false;
        }
    }
    hosts.push_back(HostEntry(host, rights));
    return true;
}

ACL::ACEList::const_iterator ACL::findACE(const vor::Guid& domainID,
                                          const vor::Guid& principalID) const noexcept {
    for (const ACE* e = aces.begin(); e != aces.end(); ++e) {
        if (e->getDomainID() == domainID && e->getPrincipalID() == principalID) {
            return e;
        }
    }
    return aces.end();
}

ACL::HostList::const_iterator ACL::findHostEntry(const vor::WideString& host) const noexcept {
    for (const HostEntry* e = hosts.begin(); e != hosts.end(); ++e) {
        if (e->getHost().equalsNoCase(host)) {
            return e;
        }
    }
    return hosts.end();
}

void ACL::merge(const ACL& other) {
    // On a copy, so that a failed allocation leaves this list as it was.
    ACL merged(*this);
    for (const HostEntry& e : other.hosts) {
        MergeOrAppend(merged.hosts, merged.findHostEntry(e.getHost()), e);
    }
    for (const ACE& e : other.aces) {
        MergeOrAppend(merged.aces, merged.findACE(e.getDomainID(), e.getPrincipalID()), e);
    }
    merged.denyUnresolvedHosts = denyUnresolvedHosts || other.denyUnresolvedHosts;
    *this = merged;
}

AccessRights ACL::getAccessRights(const AccessTokenPtr& token, std::uint32_t /*flags*/) const {
    if (!token) {
        return AccessRights::noAccess;
    }
    AccessRights user = userRights(*token);
    AccessRights host = hostRights(token->getAddress());
    user.resolve(false);
    host.resolve(false);
    user.merge(host);
    return user;
}

// The user's own entry overrides every group and everyone entry, before or after it.
AccessRights ACL::userRights(const IAccessToken& token) const {
    if (aces.empty()) {
        return AccessRights::fullAccess;
    }
    const vor::Guid user = token.getUserID();
    const vor::Guid domain = token.getDomainID();
    const vor::Vector<vor::Guid> groups = token.getGroupIDs();
    AccessRights rights;
    bool ownFound = false;
    for (const ACE& e : aces) {
        const bool own = e.getDomainID() == domain && e.getPrincipalID() == user;
        if (ownFound) {
            if (own) {
                rights.merge(e.getRights());
            }
        } else if (e.getPrincipalID() == ACE::EveryoneGroupID) {
            rights.merge(e.getRights());
        } else if (e.getDomainID() != domain) {
            continue;
        } else if (own) {
            rights = e.getRights();
            ownFound = true;
        } else if (Contains(groups, e.getPrincipalID())) {
            rights.merge(e.getRights());
        }
    }
    return rights;
}

AccessRights ACL::hostRights(std::uint32_t address) const {
    AccessRights rights;

    // Exact entries: a match ends the evaluation. Denials of the entries that cannot be resolved
    // are kept, to be applied again should the name step replace the host rights.
    AccessRights unresolvedDenials;
    bool matched = false;
    for (const HostEntry& e : hosts) {
        if (containsWildcard(e.getHost())) {
            continue;
        }
        bool names = false;
        try {
            names = NamesCaller(e.getHost(), address);
        } catch (const vor::exception::Exception&) {
            if (denyUnresolvedHosts) {
                unresolvedDenials.mergeDenied(e.getRights());
                rights.mergeDenied(e.getRights());
            }
            continue;
        }
        if (names) {
            rights.merge(e.getRights());
            matched = true;
        }
    }
    if (matched) {
        return rights;
    }

    // Address patterns against the dotted text.
    const vor::WideString dotted = DottedText(address);
    Best byAddress;
    bool namePatternSeen = false;
    for (const HostEntry& e : hosts) {
        const vor::WideString& host = e.getHost();
        if (isAddressPattern(host)) {
            if (!byAddress.exact && matchesAddressPattern(host, dotted)) {
                byAddress.pattern(e.getRights(), patternSpecificity(host));
            }
        } else {
            namePatternSeen = namePatternSeen || isNamePattern(host);
            if (host.equalsNoCase(dotted)) {
                byAddress.exactText(e.getRights());
            }
        }
    }
    rights.merge(byAddress.rights);
    if (!namePatternSeen || byAddress.specificity != 0) {
        return rights;
    }

    // Name patterns against the caller's confirmed host name.
    vor::WideString name;
    try {
        name = ConfirmedName(address);
    } catch (const vor::exception::Exception&) {
        if (denyUnresolvedHosts) {
            for (const HostEntry& e : hosts) {
                if (isNamePattern(e.getHost())) {
                    rights.mergeDenied(e.getRights());
                }
            }
        }
        return rights;
    }
    Best byName;
    for (const HostEntry& e : hosts) {
        const vor::WideString& host = e.getHost();
        if (!isNamePattern(host)) {
            if (host.equalsNoCase(name)) {
                byName.exactText(e.getRights());
            }
        } else if (!byName.exact && matchesNamePattern(host, name)) {
            byName.pattern(e.getRights(), patternSpecificity(host));
        }
    }
    if (byName.specificity != 0) {
        rights = byName.rights;
        rights.mergeDenied(unresolvedDenials);
    }
    return rights;
}

std::uint32_t ACL::getSerializedSize() const {
    vor::SafeInteger size(record::k_FrameSize);
    if (!aces.empty()) {
        size += vor::GetSerializedSize(aces);
    }
    if (!hosts.empty()) {
        size += vor::GetSerializedSize(hosts);
    }
    return size.value();
}

void ACL::serialize(std::uint8_t*& cursor, const std::uint8_t* end) const {
    const std::uint32_t size = getSerializedSize();
    if (!vor::HasRoom(cursor, end, size)) {
        throw vor::exception::BufferOverflow();
    }
    const std::uint32_t presence = (aces.empty() ? 0 : k_ACEsPresent) | (hosts.empty() ? 0 : k_HostsPresent) |
                                   (denyUnresolvedHosts ? k_DenyUnresolvedHosts : 0);
    record::WriteFrame(size, presence, cursor, end);
    if (!aces.empty()) {
        vor::Serialize(aces, cursor, end);
    }
    if (!hosts.empty()) {
        vor::Serialize(hosts, cursor, end);
    }
}

} // namespace security
} // namespace zu
