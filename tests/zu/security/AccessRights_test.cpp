/*
 * Drives the granted and denied 32-bit masks of AccessRights through named values, changes,
 * queries, ordering and the stored record. The larger tests are tables whose rows give a start
 * value and the result expected from it. Named values are copied at namespace scope, so the first
 * test sees them as they were before main ran. The record is exercised last, in both directions,
 * with a cursor passed by reference that shows how far each call got.
 */
#include "zu/security/AccessRights.h"

#include "zu/vor/ExceptionBase.h"

#include "support/HexBytes.h"
#include "support/SecurityRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using zu::security::AccessRights;
using zu::vor::exception::BufferOverflow;
using zu::vor::exception::DeserializationError;

namespace {

// Copied during this file's dynamic initialisation, whatever the order of the files: the named
// values are constant-initialised.
const AccessRights s_earlyFull = AccessRights::fullAccess;
const AccessRights s_earlyNone = AccessRights::noAccess;
const AccessRights s_earlyReadWrite = AccessRights::readWriteAccess;

// A named value filled in by dynamic initialisation could still be all zeros when copied, which
// the nonzero masks expected here would expose. A default-constructed value does have two zero
// masks, unlike noAccess, which denies every bit.
TEST(AccessRights, NamedValues) {
    EXPECT_EQ(0xFFFFFFFFu, s_earlyFull.getGranted());
    EXPECT_EQ(0u, s_earlyFull.getDenied());
    EXPECT_EQ(0u, s_earlyNone.getGranted());
    EXPECT_EQ(0xFFFFFFFFu, s_earlyNone.getDenied());
    EXPECT_EQ(3u, s_earlyReadWrite.getGranted());
    EXPECT_EQ(0u, s_earlyReadWrite.getDenied());
    const AccessRights unspecified;
    EXPECT_EQ(0u, unspecified.getGranted());
    EXPECT_EQ(0u, unspecified.getDenied());
}

TEST(AccessRights, Operations) {
    struct Case {
        const char* name;
        AccessRights start;
        std::function<void(AccessRights&)> op;
        std::uint32_t granted, denied;
    };
    using State = AccessRights::State;
    // Denying a bit removes its grant and granting removes its denial. Unspecifying 5 (bits 0 and
    // 2) turns 3/12 into 2/8. A merge joins both sides, then takes denied bits out of the grants:
    // 1/0 with 2/1 gives (1|2) & ~1 = 2. resolve touches only bits set in neither mask, so 1/2
    // becomes ~2/2.
    const Case cases[] = {
        {"deny on full access", AccessRights::fullAccess,
         [](AccessRights& r) { r.set(0x0F, AccessRights::Denied); }, ~0x0Fu, 0x0F},
        {"grant on no access", AccessRights::noAccess,
         [](AccessRights& r) { r.set(6, AccessRights::Granted); }, 6, ~6u},
        {"unspecify", AccessRights(3, 12), [](AccessRights& r) { r.set(5, AccessRights::Unspecified); }, 2,
         8},
        {"unknown state", AccessRights(3, 12), [](AccessRights& r) { r.set(5, static_cast<State>(7)); }, 3,
         12},
        {"merge: a denial wins", AccessRights(3, 0), [](AccessRights& r) { r.merge(AccessRights(0, 2)); }, 1,
         2},
        {"merge: both grant", AccessRights(1, 4), [](AccessRights& r) { r.merge(AccessRights(2, 8)); }, 3,
         12},
        {"merge: other's denial removes a grant", AccessRights(1, 0),
         [](AccessRights& r) { r.merge(AccessRights(2, 1)); }, 2, 1},
        {"mergeDenied", AccessRights(3, 0), [](AccessRights& r) { r.mergeDenied(AccessRights(0, 2)); }, 1, 2},
        {"mergeDenied ignores grants", AccessRights(3, 0),
         [](AccessRights& r) { r.mergeDenied(AccessRights(4, 0)); }, 3, 0},
        {"resolve(false)", AccessRights(), [](AccessRights& r) { r.resolve(false); }, 0, 0xFFFFFFFFu},
        {"resolve(true)", AccessRights(), [](AccessRights& r) { r.resolve(true); }, 0xFFFFFFFFu, 0},
        {"resolve keeps what is set", AccessRights(1, 2), [](AccessRights& r) { r.resolve(true); }, ~2u, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccessRights r = c.start;
        c.op(r);
        EXPECT_EQ(c.granted, r.getGranted());
        EXPECT_EQ(c.denied, r.getDenied());
    }
}

TEST(AccessRights, QueryAndOrder) {
    const AccessRights r(1, 2);
    // One granted bit among those asked for is enough, even beside a denied one; a denial answers
    // only when none of them is granted.
    EXPECT_EQ(AccessRights::Granted, r.query(3));
    EXPECT_EQ(AccessRights::Denied, r.query(2 | 8));
    EXPECT_EQ(AccessRights::Unspecified, r.query(8));
    EXPECT_EQ(AccessRights::Unspecified, r.query(0));

    struct Case {
        AccessRights a, b;
        int order;
    };
    // Granted masks decide first and denied masks break a tie, so 1/9 sorts before 2/0. A signed
    // comparison would put 0x80000000 below 1.
    const Case cases[] = {
        {AccessRights(1, 0), AccessRights(1, 0), 0},
        {AccessRights(1, 9), AccessRights(2, 0), -1},
        {AccessRights(0x80000000u, 0), AccessRights(1, 0), 1}, // unsigned
        {AccessRights(1, 1), AccessRights(1, 0x80000000u), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.order, c.a.compare(c.b));
        EXPECT_EQ(-c.order, c.b.compare(c.a));
        EXPECT_EQ(c.order == 0, c.a == c.b);
        EXPECT_EQ(c.order != 0, c.a != c.b);
        EXPECT_EQ(c.order < 0, c.a < c.b);
        EXPECT_EQ(c.order > 0, c.a > c.b);
    }
}

TEST(AccessRights, Record) {
    using testsupport::Bytes;
    using testsupport::FromHex;
    using testsupport::Hex;
    Bytes out(16);
    std::uint8_t* cursor = out.data();
    AccessRights::readWriteAccess.serialize(cursor, out.data() + out.size());
    EXPECT_EQ(securityrecords::golden::k_ReadWrite, Hex(out));
    EXPECT_EQ(out.data() + 16, cursor);

    // One byte short of the record. The filler shows that nothing is written before the size
    // check, not even the leading words.
    Bytes tooSmall(15, 0xEE);
    cursor = tooSmall.data();
    EXPECT_THROW(AccessRights::fullAccess.serialize(cursor, tooSmall.data() + tooSmall.size()),
                 BufferOverflow);
    EXPECT_EQ(tooSmall.data(), cursor);
    EXPECT_EQ(Bytes(15, 0xEE), tooSmall);

    // Fields whose bit is clear keep their values; a larger size skips what follows the fields.
    struct Case {
        const char* hex;
        std::uint32_t granted, denied, consumed;
    };
    // The words are size, field bits, then the fields, low byte first. Bit 0 announces granted and
    // bit 1 denied; an absent field takes no bytes, so with bits 2 the word 10 directly after the
    // header is the denied mask.
    const Case cases[] = {
        {"10 00 00 00 03 00 00 00 05 00 00 00 0A 00 00 00", 5, 10, 16},
        {"0C 00 00 00 01 00 00 00 05 00 00 00", 5, 0x70, 12},
        {"0C 00 00 00 02 00 00 00 0A 00 00 00", 0x07, 10, 12},
        {"08 00 00 00 00 00 00 00", 0x07, 0x70, 8},
        {"14 00 00 00 03 00 00 00 05 00 00 00 0A 00 00 00 FF FF FF FF", 5, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        const Bytes in = FromHex(c.hex);
        const std::uint8_t* p = in.data();
        // Start values differ from the stored 5 and 10 and from zero, so a field left alone can be
        // told from one that was read or reset.
        AccessRights r(0x07, 0x70);
        r.deserialize(p, in.data() + in.size());
        EXPECT_EQ(c.granted, r.getGranted());
        EXPECT_EQ(c.denied, r.getDenied());
        EXPECT_EQ(c.consumed, std::size_t(p - in.data()));
    }
}

} // namespace
