// A fixture over the storage service stand-in, reached through the product's own loader: one
// client of a fresh store, and at the end no live reference and no unfreed text.
#pragma once

#include "StoredBlob.h"
#include "zu/kestro/config/zel/Object.h"
#include "zu/kestro/config/zel/YomInitialize.h"
#include "zu/kestro/config/zel/YomInitializeTest.h"
#include "zu/kestro/config/zel/ZELException.h"
#include "zu/kestro/config/zel/ZelGuid.h"

#include "zel.h"
#include "zelTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelstore {

namespace zel = zu::kestro::config::zel;

// A store method failing once after skip successful calls, the call that meets it and the file
// of the storage operation that must report it.
struct Failure {
    const char* method;
    std::uint32_t skip;
    const char* file;
    std::function<void()> call;
};

class StoreFixture : public ::testing::Test {
protected:
    zeltest::Controls& c = zeltest::controls();
    ZELCONFIGREQUEST request{sizeof(ZELCONFIGREQUEST), 0, nullptr, 0, {}, nullptr, {}};
    IzelStorage* storage = nullptr;

    void SetUp() override {
        zel::test::resetYom();
        c.reset();
        ASSERT_EQ(0, zel::YomInitialize());
        std::int32_t status = 0;
        storage = zel::YomGetConfigurationEx(&request, &status);
        ASSERT_NE(nullptr, storage);
    }
    void TearDown() override {
        if (storage != nullptr)
            storage->Release();
        EXPECT_EQ(0, zel::YomUninitialize());
        EXPECT_EQ(0u, c.liveReferences()) << "a reference was left";
        EXPECT_EQ(0u, c.unfreedTexts()) << "a text was not freed";
        zel::test::resetYom();
        c.reset();
    }

    // A new object of the class in this client; the caller holds the one reference.
    IzelObject* create(const ZELGUID& classId) {
        IzelObject* o = nullptr;
        EXPECT_EQ(0, storage->CreateInstance(classId, 1, &o));
        return o;
    }
    zel::Object make(const ZELGUID& classId = zeltest::guid(0xC1)) {
        IzelObject* o = create(classId);
        zel::Object handle(o);
        o->Release();
        return handle;
    }
    zel::Object make(const zu::vor::Guid& classId) { return make(zel::ToZelGuid(classId)); }

    // Fails the method once after skip successful calls, runs call and answers the file of the
    // ZELException it throws ("nothing thrown" when it throws none) with its text and code.
    std::string failedAt(const char* method, std::uint32_t skip, const std::function<void()>& call) {
        const std::int32_t failure = static_cast<std::int32_t>(0x80004005u);
        c.failCall(method, 1, failure, skip);
        try {
            call();
        } catch (const zel::ZELException& e) {
            EXPECT_STREQ("A CzelException was encountered (0x80004005)", e.what()) << method;
            EXPECT_EQ(failure, e.getErrorCode()) << method;
            return e.file != nullptr ? e.file : "";
        }
        return "nothing thrown";
    }

    // The bytes of a blob property as the store holds them for this client.
    static std::vector<std::uint8_t> bytes(const zel::Object& object, std::uint32_t prop) {
        return BlobBytes(object, prop);
    }
    static void setBytes(const zel::Object& object, std::uint32_t prop,
                         const std::vector<std::uint8_t>& value) {
        SetBlobBytes(object, prop, value);
    }
};

} // namespace zelstore
