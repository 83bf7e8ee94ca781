// Access-control lists with user and group entries, as the store holds them: entries of that kind
// can only be read from a stored record, so a list is written in its stored form and read back.
#pragma once

#include "zu/security/ACL.h"
#include "zu/security/AccessRights.h"
#include "zu/security/HostEntry.h"
#include "zu/vor/Guid.h"
#include "zu/vor/Serialize.h"
#include "zu/vor/StringBase.h"

#include <cstdint>
#include <vector>

namespace testsupport {

inline zu::vor::Guid GuidOf(const char16_t* text) {
    return zu::vor::Guid(zu::vor::WideString(text));
}

// The principals of the lists' tests: one domain, a user of it, another user who is a member of
// the group.
namespace principals {
const zu::vor::Guid k_Domain = GuidOf(u"{0000000D-0000-0000-0000-000000000001}");
const zu::vor::Guid k_User = GuidOf(u"{000000AA-0000-0000-0000-000000000000}");
const zu::vor::Guid k_Member = GuidOf(u"{000000BB-0000-0000-0000-000000000000}");
const zu::vor::Guid k_Group = GuidOf(u"{000000EE-0000-0000-0000-000000000000}");
} // namespace principals

struct AceSpec {
    zu::vor::Guid domain, principal;
    std::uint32_t granted, denied;
};
struct HostSpec {
    const char16_t* host;
    std::uint32_t granted, denied;
};

namespace accesslists {

inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

inline void PutGuid(std::vector<std::uint8_t>& b, const zu::vor::Guid& g) {
    std::uint8_t bytes[16];
    std::uint8_t* cursor = bytes;
    zu::vor::Serialize(g, cursor, bytes + 16);
    b.insert(b.end(), bytes, bytes + 16);
}

} // namespace accesslists

// A list as storage would hold it, read back.
inline zu::security::ACL MakeACL(const std::vector<AceSpec>& aces, const std::vector<HostSpec>& hosts,
                                 bool denyUnresolved) {
    using accesslists::Put32;
    using accesslists::PutGuid;
    std::vector<std::uint8_t> b(8, 0);
    std::uint32_t presence = denyUnresolved ? 8 : 0;
    if (!aces.empty()) {
        presence |= 1;
        Put32(b, static_cast<std::uint32_t>(aces.size()));
        for (const AceSpec& a : aces) {
            Put32(b, 56);
            Put32(b, 7);
            PutGuid(b, a.principal);
            Put32(b, 16);
            Put32(b, 3);
            Put32(b, a.granted);
            Put32(b, a.denied);
            PutGuid(b, a.domain);
        }
    }
    if (!hosts.empty()) {
        presence |= 2;
        Put32(b, static_cast<std::uint32_t>(hosts.size()));
        for (const HostSpec& h : hosts) {
            const zu::security::HostEntry e(zu::vor::WideString(h.host),
                                            zu::security::AccessRights(h.granted, h.denied));
            std::vector<std::uint8_t> record(e.getSerializedSize());
            std::uint8_t* cursor = record.data();
            e.serialize(cursor, record.data() + record.size());
            b.insert(b.end(), record.begin(), record.end());
        }
    }
    const std::uint32_t size = static_cast<std::uint32_t>(b.size());
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<std::uint8_t>(size >> (8 * i));
        b[4 + i] = static_cast<std::uint8_t>(presence >> (8 * i));
    }
    const std::uint8_t* cursor = b.data();
    return zu::security::ACL(cursor, b.data() + b.size());
}

} // namespace testsupport
