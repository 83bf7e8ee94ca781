// The storage binding's errors: the texts and codes of the three ways a ZELException is made,
// the fixed exceptions, and the conversion of a failed store call, which never stacks.
#include "zu/kestro/config/zel/ZELException.h"

#include "FakeZelObject.h"
#include "zu/kestro/config/zel/Object.h"
#include "zu/kestro/config/zel/References.h"
#include "zu/vor/ExceptionReport.h"

#include <gtest/gtest.h>

#include <string>

namespace zel = zu::kestro::config::zel;

namespace {

// The store's statuses are signed while the literals with the high bit set are unsigned:
// 0x80004005 becomes -2147467259.
std::int32_t Status(std::uint32_t s) {
    return static_cast<std::int32_t>(s);
}

// Builds the error a failed store call would throw. The interface identifier is the same for all
// methods, even those of other interfaces, because no test here looks at it.
CzelException Failed(const char* method, std::uint32_t status) {
    return CzelException(method, nullptr, IID_IzelObject, Status(status));
}

// An exception made from a store failure has a fixed sentence with the status in brackets and
// leaves out the method name. One made from a message puts the status after a colon. The digits
// are lower-case hexadecimal without padding, so 0x1F is written as 0x1f and not 0x0000001f.
TEST(ZELException, TextsAndCodesOfTheThreeWays) {
    struct Case {
        const char* name;
        zel::ZELException made;
        const char* text;
        std::uint32_t code;
    } cases[] = {
        {"from a store failure", zel::ZELException(Failed("IzelObject::GetU32", 0x80004005u)),
         "A CzelException was encountered (0x80004005)", 0x80004005u},
        {"lower-case letters", zel::ZELException(Failed("IzelObject::GetU32", 0x8ABC8001u)),
         "A CzelException was encountered (0x8abc8001)", 0x8ABC8001u},
        {"no leading zeros", zel::ZELException(Failed("IzelObject::GetU32", 0x1Fu)),
         "A CzelException was encountered (0x1f)", 0x1Fu},
        {"from a message",
         zel::ZELException("Failed to get YOM Configuration interface for Kestro", Status(0x80004001u)),
         "Failed to get YOM Configuration interface for Kestro: 0x80004001", 0x80004001u},
        {"from a message, letters", zel::ZELException("Lock", Status(0x8000FFFFu)), "Lock: 0x8000ffff",
         0x8000FFFFu},
    };
    for (const Case& k : cases) {
        EXPECT_STREQ(k.text, k.made.what()) << k.name;
        EXPECT_EQ(Status(k.code), k.made.getErrorCode()) << k.name;
        // whatcode gives the same bits as getErrorCode, but unsigned.
        EXPECT_EQ(k.code, k.made.whatcode()) << k.name;
        EXPECT_EQ(Status(k.code), zu::vor::GetExceptionErrorCode(&k.made)) << k.name;
        EXPECT_EQ(nullptr, k.made.file) << k.name;
        EXPECT_EQ(0u, k.made.line) << k.name;
    }
}

TEST(ZELException, TheLocatedCopyKeepsMessageAndCodeAndTakesTheLocation) {
    const zel::ZELException first(Failed("IzelBlob::SetBytes", 0x80004005u));
    const zel::ZELException located(first, "zu/kestro/config/zel/SetVarData", 31);
    EXPECT_STREQ("A CzelException was encountered (0x80004005)", located.what());
    EXPECT_EQ(Status(0x80004005u), located.getErrorCode());
    EXPECT_STREQ("zu/kestro/config/zel/SetVarData", located.file);
    EXPECT_EQ(31u, located.line);
    // Caught as a configuration error it still answers the status, not 42.
    const zu::kestro::config::ConfigurationException& base = located;
    // Asked through a reference to the base type, which is how a handler for configuration errors
    // would see it.
    EXPECT_EQ(Status(0x80004005u), base.getErrorCode());
}

TEST(ZELException, ThrowConvertedDropsTheMethodTextAndRecordsTheConvertingPlace) {
    try {
        zel::ThrowConverted(Failed("IzelObject::GetReference", 0x80004005u), "zu/kestro/config/zel/Here", 9);
    } catch (const std::exception& e) {
        // Caught as the widest standard type and then cast, so the check covers both what can
        // catch the exception and what it really is.
        const auto* z = dynamic_cast<const zel::ZELException*>(&e);
        ASSERT_NE(nullptr, z);
        EXPECT_STREQ("A CzelException was encountered (0x80004005)", z->what());
        EXPECT_STREQ("zu/kestro/config/zel/Here", z->file);
        EXPECT_EQ(9u, z->line);
    }
}

TEST(ZELException, FixedExceptions) {
    // These objects must outlive the table, which holds references. A table of copies would cut
    // each one down to the common base and lose what its own type adds.
    const zel::ZELKestroObjNotFound kestro;
    const zel::ZELKstCfgInterfaceNotFound interface;
    const zel::Object::TypeError type;
    struct Case {
        const zu::vor::exception::Exception& e;
        const char* text;
        std::int32_t code;
    } cases[] = {
        {kestro, "Not Found: zel::Kestro not in zel database", Status(0x8ABC8001u)},
        {interface, "Not Found: YOM configuration interface for Kestro.", Status(0x8ABC8003u)},
        {type, "type error", -1},
    };
    for (const Case& k : cases) {
        EXPECT_STREQ(k.text, k.e.what());
        EXPECT_EQ(k.code, k.e.getErrorCode()) << k.text;
    }
}

TEST(CzelException, IsAStandardErrorNamingTheMethod) {
    try {
        // The handler takes the standard base, so what() must carry the method name through it.
        // The downcast below is valid only because the thrown type is known here.
        throw Failed("IzelStorage::AddObserver", 0x80004005u);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("IzelStorage::AddObserver", e.what());
        EXPECT_EQ(Status(0x80004005u), static_cast<const CzelException&>(e).status);
        EXPECT_EQ(Status(0x80004005u), zu::vor::GetExceptionErrorCode(&e)) << "no code of its own";
    }
}

// A failure converted by an inner operation reaches the outer operation's caller with the
// inner location; a NotFound passes unchanged.
TEST(ZELException, ConversionsDoNotStack) {
    zelfake::FakeObject holderObject(1);
    const zel::ObjectHolder holder(&holderObject);
    // Stands for an operation that calls another one and converts store failures of its own. Its
    // handler takes only CzelException, so an error the inner operation has already converted goes
    // past it. Had it been converted again, the recorded file would end in Outer.
    const auto outer = [&] {
        try {
            zel::_GetReference<zel::Object>(holder, 0x20C00007u);
        } catch (const CzelException& e) {
            zel::ThrowConverted(e, "zu/kestro/config/zel/Outer", 1);
        }
    };

    // The fake now fails its calls, so the inner operation meets a CzelException and converts it
    // at its own place.
    holderObject.status = Status(0x80004005u);
    try {
        outer();
        ADD_FAILURE() << "nothing thrown";
    } catch (const zel::ZELException& e) {
        EXPECT_STREQ("zu/kestro/config/zel/_GetReference", e.file);
        EXPECT_STREQ("A CzelException was encountered (0x80004005)", e.what());
    }

    // The call itself succeeds here but yields no object. That is no store failure, so the inner
    // operation throws NotFound with its own code instead of converting a status.
    holderObject.status = ZEL_S_OK; // and no reference
    try {
        outer();
        ADD_FAILURE() << "nothing thrown";
    } catch (const zel::ZELException&) {
        ADD_FAILURE() << "NotFound was converted";
    } catch (const zu::vor::exception::NotFound& e) {
        EXPECT_STREQ("Not found", e.what());
        EXPECT_EQ(Status(0x8ABC700Au), e.getErrorCode());
        EXPECT_STREQ("zu/kestro/config/zel/_GetReference", e.file);
    }
    // The holder is still alive, so its reference is part of this count. The two failed lookups
    // must not have left one of their own.
    EXPECT_EQ(2, holderObject.refs);
}

} // namespace
