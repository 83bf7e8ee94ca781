// Class objects as the engine writes them at registration, and a class configuration's value.
#include "zu/kestro/config/zel/Class.h"

#include "ConfigurationFixture.h"
#include "zu/kestro/config/zel/ClassConfiguration.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/ZELException.h"

namespace zel = zu::kestro::config::zel;

namespace {

const std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);

class StoredClasses : public zelstore::ConfigurationFixture {};

// Follows one class object through three stages: what a commit leaves in the store, a changed
// string list read back, and the reporting of failed store calls.
TEST_F(StoredClasses, TheBuiltInTagClassIsWrittenAsRegistered) {
    zel::Class tag = zel::Class::create(config());
    tag.setInfoName(u"tag");
    tag.setInfoStrings(zu::vor::Vector<zu::vor::WideString>());
    tag.setInfoNumber(1);
    tag.setName(u"Tag");
    tag.setLibraryPath(u"/zu-rt/system/kestrort.out");
    // The checks below read committed properties directly from the store, bypassing the object's
    // own getters, so without this commit they would find nothing to compare.
    config().commit();

    const zu::vor::Guid id = tag.getID();
    EXPECT_EQ(zel::ToZelGuid(zel::KstClassID), stored(id, zel::property::k_ClassId).guid);
    EXPECT_EQ(u"Tag", stored(id, zel::property::k_ClassName).text);
    EXPECT_EQ(u"tag", stored(id, zel::property::k_ClassInfoName).text);
    EXPECT_EQ(1u, stored(id, zel::property::k_ClassNumber).u32);
    EXPECT_EQ(u"/zu-rt/system/kestrort.out", stored(id, zel::property::k_ClassLibrary).text);
    const zeltest::Value texts = stored(id, zel::property::k_ClassTexts);
    // The kind is checked besides the emptiness, because a property that was never written would
    // also show an empty list. Setting an empty vector must still store a list.
    EXPECT_EQ(zeltest::Kind::Texts, texts.kind) << "no string list was written";
    EXPECT_TRUE(texts.texts.empty());

    zu::vor::Vector<zu::vor::WideString> two;
    two.push_back(u"first");
    two.push_back(u"second");
    // Replaces the empty list and is read back through the same object without a commit, so the
    // getter has to see the pending value.
    tag.setInfoStrings(two);
    const zu::vor::Vector<zu::vor::WideString> read = tag.getInfoStrings();
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(u"second", zelstore::U(read[1]));
    EXPECT_EQ(1u, tag.getInfoNumber());

    // One getter and two setters, each paired below with the store method it goes through. The
    // armed failure is met only if the accessor really uses that method.
    for (const char* method : {"IzelObject::GetU32", "IzelObject::SetU32", "IzelObject::SetString"}) {
        c.failCall(method, 1, kFail, 0);
        try {
            if (std::string(method) == "IzelObject::GetU32")
                tag.getInfoNumber();
            else if (std::string(method) == "IzelObject::SetU32")
                tag.setInfoNumber(2);
            else
                tag.setName(u"Other");
            ADD_FAILURE() << method << ": not reported";
        } catch (const zel::ZELException& e) {
            EXPECT_EQ(kFail, e.getErrorCode()) << method;
            // The exception must name the class module as its origin, while the store's status
            // passes through unchanged.
            EXPECT_STREQ("zu/kestro/config/zel/Class", e.file) << method;
        }
    }
}

// Before setValue is called, reading the value must give a null VarData and not throw. Afterwards
// 3.0 must come back as the same number.
TEST_F(StoredClasses, AnEmptyConfigurationValueIsTheClearedValueUnderItsClassName) {
    zel::ClassConfiguration configuration = zel::ClassConfiguration::create(config());
    configuration.setClassName(u"Tag");
    EXPECT_EQ(u"Tag", zelstore::U(configuration.getClassName()));
    EXPECT_EQ(VarData::k_Null, configuration.getValue().getTypeCode());
    configuration.setValue(VarData(3.0));
    EXPECT_EQ(3.0, configuration.getValue().toDouble());
}

} // namespace
