// A fixture over a fresh, empty store reached through the engine's own storage connection; at
// the end no live reference, no unfreed text and the storage libraries finalised.
#pragma once

#include "zu/kestro/config/zel/Configuration.h"
#include "zu/kestro/config/zel/Object.h"
#include "zu/kestro/config/zel/YomInitializeTest.h"
#include "zu/kestro/config/zel/ZelGuid.h"
#include "zu/vor/StringBase.h"

#include "zel.h"
#include "zelTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace zelstore {

namespace zel = zu::kestro::config::zel;

// The units of a wide string, for comparisons that print.
inline std::u16string U(const zu::vor::WideString& s) {
    return std::u16string(s.c_str(), s.size());
}

class ConfigurationFixture : public ::testing::Test {
protected:
    zeltest::Controls& c = zeltest::controls();
    std::unique_ptr<zel::Configuration> configuration;

    void SetUp() override {
        zel::test::resetYom();
        c.reset();
        ::unlink(c.storePath().c_str());
        configuration.reset(new zel::Configuration());
    }
    void TearDown() override {
        configuration.reset();
        EXPECT_EQ(0u, c.liveReferences()) << "a reference was left";
        EXPECT_EQ(0u, c.unfreedTexts()) << "a text was not freed";
        EXPECT_EQ(0, c.initCount()) << "the libraries were not finalised";
        zel::test::resetYom();
        c.reset();
        ::unlink(c.storePath().c_str());
    }

    zel::Configuration& config() { return *configuration; }

    // A new object of a named kind, with its name.
    template <class T>
    T named(const char16_t* name) {
        T object = T::create(config());
        object.setName(name);
        return object;
    }

    // A committed object made directly in the store, with a chosen GUID.
    static zu::vor::Guid made(std::uint32_t data1, const zu::vor::Guid& classId) {
        const ZELGUID id = zeltest::guid(data1);
        EXPECT_EQ(0, zeltest::controls().makeObject(id, zel::ToZelGuid(classId)));
        return zel::ToGuid(id);
    }
    // A committed property of an object, as the store holds it.
    static zeltest::Value stored(const zu::vor::Guid& id, std::uint32_t prop) {
        zeltest::Value v;
        EXPECT_TRUE(zeltest::controls().property(zel::ToZelGuid(id), prop, &v)) << std::hex << prop;
        return v;
    }
};

} // namespace zelstore
