/*
 * Exercises the tag's class object through its IMonadClass interface: the description it gives for
 * an attribute path, its class record, the making of tags and the offline browser. The description
 * test turns the parts of a record into short texts and compares them with a table. Class objects,
 * tags, queues and browsers are ended by release(). Making a tag also writes process-wide queue
 * statics, which the fixture resets before and after each test so that no test sees what another
 * left.
 */
#include "zu/monads/tag/TagMonadClass.h"

#include "support/NoLiveValues.h"
#include "support/SameNumber.h"
#include "support/TextOf.h"
#include "support/monads/FakeMonadHost.h"
#include "support/monads/TagAttributeSets.h"

#include "zu/kestro/IOfflineItemBrowser.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/kestro/monad/IMonad.h"
#include "zu/vor/RelTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using tagtest::Dict;
using tagtest::Id;
using tagtest::Show;
using testsupport::SameNumber;
using testsupport::Text;
using zu::kestro::message::KestroMessageQueueMixin;
using zu::kestro::monad::AttributeInfo;
using zu::kestro::monad::IMonadClass;
using zu::monads::tag::TagMonadClass;
using zu::vor::Vector;
using zu::vor::WideString;

namespace {

// Resets the process-wide queue statics around each test.
class TagMonadClassTest : public testsupport::NoLiveValues {
protected:
    void SetUp() override { ResetStatics(); }
    void TearDown() override {
        ResetStatics();
        NoLiveValues::TearDown();
    }
    // The queue factories are local objects of a test, and the static keeps the plain address of
    // the one set last. Left in place, it would point at a destroyed factory when the next test
    // begins.
    static void ResetStatics() {
        KestroMessageQueueMixin::setQueueFactory(nullptr);
        KestroMessageQueueMixin::setKestroQueueID(0);
    }
};

// A class object, ended by its release().
class ClassHolder {
public:
    // The definition passed in has the name x and no creator function. The name does not reach the
    // class record, which still calls itself tag.
    ClassHolder()
        : m_class(TagMonadClass::instance(zu::kestro::mdf::MonadClassDef(WideString(u"x"), nullptr))) {}
    ~ClassHolder() { m_class->release(); }
    ClassHolder(const ClassHolder&) = delete;
    ClassHolder& operator=(const ClassHolder&) = delete;
    IMonadClass* operator->() const { return m_class; }

private:
    IMonadClass* m_class;
};

// An empty list gives an empty path, which asks for the root. A list with one empty name gives a
// path of one element, for which there is no entry.
Vector<WideString> Path(const std::vector<const char16_t*>& names) {
    Vector<WideString> path;
    for (const char16_t* name : names) {
        path.push_back(WideString(name));
    }
    return path;
}

// The comma depends on the text so far and not on the position, so the root path and a path of one
// empty name both join to an empty text and look alike in the trace.
std::string Joined(const Vector<WideString>& names) {
    std::string text;
    for (const WideString& name : names) {
        text += (text.empty() ? "" : ",") + Text(name);
    }
    return text;
}

// The order is kept, so the allowed values of Initialize must come out as d:20011,d:20012,d:20010
// and not sorted.
std::string Values(const Vector<VarData>& values) {
    std::string text;
    for (const VarData& value : values) {
        text += (text.empty() ? "" : ",") + Show(value);
    }
    return text;
}

// "Prototype=d:0;..."; every condition's flag is true, else "(flag false)" is appended.
std::string Conditions(const AttributeInfo& info) {
    // A false flag adds text that no expected string contains, so it fails the comparison without
    // needing a column in the table.
    std::string text;
    for (const auto& c : info.conditions) {
        text +=
            (text.empty() ? "" : ";") + Joined(c.path) + "=" + Show(c.value) + (c.flag ? "" : "(flag false)");
    }
    return text;
}

// Each choice is written as path, value and kind. In Prototype=d:0:0 the value is d:0 and the last
// 0 is the kind. The shown form of an empty narrow text ends in a colon itself, which gives
// Prototype=s::2.
std::string KindChoices(const AttributeInfo& info) {
    std::string text;
    for (const auto& c : info.kindChoices) {
        text +=
            (text.empty() ? "" : ";") + Joined(c.path) + "=" + Show(c.value) + ":" + std::to_string(c.kind);
    }
    return text;
}

const char* const kRootChildren =
    "SourceType,QRXSource,AccessType,ConnectionType,Prototype,OnScan,"
    "HardwareUpdateDeadband,ClientUpdateDeadband,Initialize,InitialValue,Units,"
    "Scaling,Logging,BufferValueLimit,BufferSizeLimit,SingleWriter,AlarmsEnabled,"
    "EventOnDataChange";
const char* const kScalingChildren = "Enabled,NumericScalingType,RawMin,RawMax,EngineeringMin,EngineeringMax,"
                                     "Coerce,Invert,InvertMask,SelectMask";
const char* const kNumeric = "Prototype=d:0";
// One condition for each of three kinds of prototype: number, bool and bit array. Narrow text is
// absent, in line with the validation, which refuses enabled scaling on a string tag.
const char* const kScalable = "Prototype=d:0;Prototype=b:false;Prototype=bits:0x0";

// Goes from the root through the top-level attributes to the members of Scaling and Logging, then
// tries paths that must fall through to the base's record. Names match without regard to case, as
// scaling/rawmax and SCALING/ENGINEERINGMAX show. A path has to match in full: Scaling/RawMax/x is
// one level too deep, and Scaling/LogData puts a member under the wrong parent.
TEST_F(TagMonadClassTest, DescriptionByPath) {
    // Values are held as their shown text, with a prefix for the kind: d: for a number, b: for a
    // bool, w: for wide text, s: for narrow text and bits: for a bit array. An attribute without a
    // default shows null.
    struct Case {
        std::vector<const char16_t*> path;
        std::uint32_t kind;
        const char* children;
        const char* description;
        const char* allowed;
        const char* defaultValue;
        const char* conditions; // alwaysApplies is true exactly without conditions
    };
    // The kind follows the sort of value: 3 for switches, 6 where allowed values are listed, 1 for
    // the two masks, 7 for dictionaries. Paths without an entry give 7 too, so the kind alone does
    // not tell an unknown path from a dictionary. The conditions name the setting under which an
    // attribute applies: QRXSource goes with SourceType 20022.
    const std::vector<Case> cases = {
        {{}, 7, kRootChildren, "Attributes for the tag monad", "", "d:18", ""},
        {{u"SourceType"}, 6, "", "The type of source of this tag", "d:20021,d:20022,d:20031", "w:(none)", ""},
        {{u"QRXSource"},
         2,
         "",
         "The machine relative or absolute QRX URL of the source of this tag",
         "",
         "null",
         "SourceType=d:20022"},
        {{u"AccessType"},
         6,
         "",
         "The access to the source that this tag allows",
         "d:20023,d:20024,d:20025",
         "d:20023",
         ""},
        {{u"ConnectionType"},
         6,
         "",
         "Determines when a tag makes connections to its source",
         "d:20026,d:20027",
         "d:20026",
         ""},
        {{u"Prototype"},
         9,
         "",
         "A prototype value that indicates the type of the tag. No prototype means the tag's type is not "
         "specified.",
         "",
         "null",
         ""},
        {{u"OnScan"}, 3, "", "Controls when the tag is being updated by the system", "", "b:true", ""},
        {{u"Initialize"},
         6,
         "",
         "Selects where the inital value of the tag comes from.",
         "d:20011,d:20012,d:20010",
         "d:20012",
         ""},
        {{u"InitialValue"}, 0, "", "The initial value of the tag.", "", "null", "Initialize=d:20010"},
        {{u"Units"}, 2, "", "The units for the value of the tag", "", "null", ""},
        {{u"HardwareUpdateDeadband"},
         0,
         "",
         "Tag value changed by a source must change by this much before it is propogated to clients (a value "
         "0.0-1.0 of the scaling range)",
         "",
         "d:0",
         kNumeric},
        {{u"ClientUpdateDeadband"},
         0,
         "",
         "Tag value cahnged by a client must change by this much before it is accepted (a value 0.0-1.0 of "
         "the "
         "scaling range)",
         "",
         "d:0",
         kNumeric},
        {{u"Scaling"}, 7, kScalingChildren, "Scaling information for the tag value", "", "null", kScalable},
        {{u"BufferValueLimit"},
         0,
         "",
         "Sets the number of values that will be buffered when this tag is published to QRX",
         "",
         "d:1",
         ""},
        {{u"BufferSizeLimit"},
         0,
         "",
         "Sets the number of bytes that will be buffered when this tag is published to QRX",
         "",
         "d:4294967295",
         ""},
        {{u"SingleWriter"}, 3, "", "Restrict this tag to a single QRX writer.", "", "b:false", ""},
        {{u"AlarmsEnabled"}, 3, "", "Enables or disables alarms on this tag", "", "b:true", ""},
        {{u"EventOnDataChange"},
         3,
         "",
         "Enables or disables setting an event when the value changes",
         "",
         "b:false",
         ""},
        // Logging has no entry of its own; its members have.
        {{u"Logging"}, 7, "", "", "", "null", ""},
        {{u"Scaling", u"Enabled"}, 3, "", "Enables or disables scaling on this tag", "", "b:false", ""},
        {{u"Scaling", u"NumericScalingType"},
         6,
         "",
         "For numeric scaling this determines what type of scaling to use.",
         "d:20016,d:20017",
         "w:Linear",
         ""},
        {{u"Scaling", u"RawMin"}, 0, "", "Raw minimum value for linear scaling", "", "null", kNumeric},
        {{u"scaling", u"rawmax"}, 0, "", "Raw maximum value for linear scaling", "", "null", kNumeric},
        {{u"Scaling", u"EngineeringMin"},
         0,
         "",
         "Engineering minimum value for linear scaling",
         "",
         "null",
         kNumeric},
        {{u"SCALING", u"ENGINEERINGMAX"},
         0,
         "",
         "Engineering maximum value for linear scaling",
         "",
         "null",
         kNumeric},
        {{u"Scaling", u"Coerce"}, 3, "", "Coerce scaled values to range", "", "b:false", kNumeric},
        {{u"Scaling", u"Invert"},
         3,
         "",
         "Controls inverting the logical value",
         "",
         "null",
         "Prototype=b:false"},
        {{u"Scaling", u"InvertMask"},
         1,
         "",
         "32-bit value that will be used as an XOR mask",
         "",
         "bits:0x0",
         "Prototype=bits:0x0"},
        {{u"Scaling", u"SelectMask"},
         1,
         "",
         "32-bit value that will be used as an AND mask",
         "",
         "bits:0xFFFFFFFF",
         "Prototype=bits:0x0"},
        {{u"Logging", u"Enabled"}, 3, "", "Enables or disables logging on this tag", "", "b:false", ""},
        {{u"Logging", u"LogData"}, 3, "", "Controls when the tag logs data", "", "b:true", ""},
        {{u"Logging", u"LogEvents"}, 3, "", "Controls when the tag logs events", "", "b:false", ""},
        {{u"Logging", u"Deadband"},
         0,
         "",
         "Tag value must change by this much before it is logged  (a value 0.0-1.0 of the scaling range)",
         "",
         "d:0",
         kNumeric},
        {{u"Logging", u"NumericResolution"},
         0,
         "",
         "Accuracy used for logging a numeric value",
         "",
         "d:0.01",
         kNumeric},
        {{u"Logging", u"StringType"},
         6,
         "",
         "For string tags this selects the data type to use when logging.",
         "d:20028,d:20029,d:20030",
         "d:20028",
         "Prototype=s:"},
        // Paths without an entry: the base's record.
        {{u"Scaling", u"LogData"}, 7, "", "", "", "null", ""},
        {{u"Logging", u"RawMin"}, 7, "", "", "", "null", ""},
        {{u"SourceType", u"Enabled"}, 7, "", "", "", "null", ""},
        {{u"Scaling", u"ScalingEnabled"}, 7, "", "", "", "null", ""},
        {{u"Scaling", u"RawMax", u"x"}, 7, "", "", "", "null", ""},
        {{u"Logging", u"Enabled", u"Enabled"}, 7, "", "", "", "null", ""},
        {{u"Alarms"}, 7, "", "", "", "null", ""},
        {{u""}, 7, "", "", "", "null", ""},
    };
    ClassHolder tag;
    for (const Case& c : cases) {
        const Vector<WideString> path = Path(c.path);
        SCOPED_TRACE(Joined(path));
        const AttributeInfo info = tag->getAttributeInfo(path);
        EXPECT_EQ(c.kind, info.kind);
        EXPECT_EQ(c.children, Joined(info.children));
        EXPECT_EQ(c.description, Text(info.description));
        EXPECT_EQ(c.allowed, Values(info.allowedValues));
        EXPECT_EQ(c.defaultValue, Show(info.defaultValue));
        EXPECT_EQ(c.conditions, Conditions(info));
        // QRXSource has a condition and must report false here, while Units has none and must
        // report true. Paths without an entry must report true as well.
        EXPECT_EQ(std::string(c.conditions).empty(), info.alwaysApplies);
        // In this table InitialValue is the one path whose kind depends on the prototype: a bool
        // prototype makes it 3, a narrow text 2, and no prototype 9, the kind that Prototype
        // itself has.
        EXPECT_EQ(Joined(path) == "InitialValue" ? "Prototype=d:0:0;Prototype=bits:0x0:1;Prototype=b:false:3;"
                                                   "Prototype=s::2;Prototype=null:9"
                                                 : "",
                  KindChoices(info));
        EXPECT_EQ("null", Show(info.spare));
    }
}

// Kept out of the table because the expected number is computed: 1e-05 goes through RelTime's
// fixed point and comes back as a slightly different double. The default must match that result
// and the class's own constant.
TEST_F(TagMonadClassTest, TimeResolutionDefaultsToItsRelTimeInSeconds) {
    ClassHolder tag;
    const AttributeInfo info = tag->getAttributeInfo(Path({u"Logging", u"TimeResolution"}));
    EXPECT_EQ(0u, info.kind);
    EXPECT_EQ("Accuracy used for time values, in seconds", Text(info.description));
    EXPECT_TRUE(info.alwaysApplies);
    ASSERT_EQ(VarData::k_Double, info.defaultValue.getTypeCode());
    EXPECT_TRUE(SameNumber(zu::vor::RelTime(1e-05).toDouble(), info.defaultValue.getDoubleValue()));
    EXPECT_TRUE(
        SameNumber(TagMonadClass::k_timeResolutionDefault_.toDouble(), info.defaultValue.getDoubleValue()));
    // Not 1e-05 itself: the fixed point keeps 64 fraction bits, fewer than 1e-05 needs.
    EXPECT_NEAR(1e-05, info.defaultValue.getDoubleValue(), 0x1p-64);
}

TEST_F(TagMonadClassTest, ClassRecord) {
    ClassHolder tag;
    const zu::kestro::monad::ClassInfo info = tag->getClassInfo();
    EXPECT_EQ("tag", Text(info.name));
    EXPECT_EQ(0u, info.textList.size());
    EXPECT_EQ((std::vector<std::uint32_t>{4, 5, 6}),
              std::vector<std::uint32_t>(info.codeList1.begin(), info.codeList1.end()));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 3}),
              std::vector<std::uint32_t>(info.codeList2.begin(), info.codeList2.end()));
    EXPECT_EQ(0u, info.codeList3.size());
    EXPECT_TRUE(info.flag1);
    EXPECT_EQ(1u, info.number);
    EXPECT_TRUE(info.flag2);
    EXPECT_FALSE(info.systemInstance);
    EXPECT_EQ("", Text(info.systemInstanceName));
    EXPECT_EQ("null", Show(info.value));
    // The base's answers stay.
    zu::kestro::monad::AttributeError error;
    EXPECT_TRUE(tag->validateAttributes(Dict({}), error));
    EXPECT_TRUE(tag->validateClassAttributes(Dict({}), error));
    // The class object serves as its own class attribute browser; the cast lets both sides be
    // compared as the same base pointer type.
    EXPECT_EQ(static_cast<zu::kestro::monad::IAttributeBrowser*>(tag.operator->()),
              tag->getClassAttributeBrowser());
    EXPECT_EQ(nullptr, tag->newClassMonad(nullptr, Dict({}), VarData()));
    EXPECT_EQ(nullptr, tag->getInterface(0));
}

// The first newMonad of a class object puts the host's queue factory and queue id into the
// statics. Later calls on the same object leave them alone, even for another host. The rule holds
// per class object and not per process, so the inner block ends the first object before a second
// one is made.
TEST_F(TagMonadClassTest, NewMonadSetsTheQueueStaticsOncePerClassObject) {
    // Declared before the hosts and the class objects, so the factories are destroyed after them.
    zu::kestro::message::QueueFactory firstFactory;
    zu::kestro::message::QueueFactory secondFactory;
    zu::kestro::message::IProcessor* firstQueue = firstFactory.newQueue(true, 8);
    zu::kestro::message::IProcessor* secondQueue = secondFactory.newQueue(true, 8);
    testsupport::FakeMonadHost first(&firstFactory, firstQueue->getID(), zu::vor::WendoURL());
    testsupport::FakeMonadHost second(&secondFactory, secondQueue->getID(), zu::vor::WendoURL());
    const VarData attributes = Dict({{Id(10), VarData(2.0)}});
    // Each call makes a tag, which registers its connection poster on the queue the statics name.
    auto made = [&](ClassHolder& tag, testsupport::FakeMonadHost& host) {
        zu::kestro::monad::IMonad* monad = tag->newMonad(&host, attributes, VarData());
        // A null result is recorded as a failure and then skipped, so the rest of the test still
        // runs.
        EXPECT_NE(nullptr, monad);
        if (monad != nullptr) {
            monad->release();
        }
    };
    {
        ClassHolder tag;
        made(tag, first);
        EXPECT_EQ(&firstFactory, KestroMessageQueueMixin::queueFactory_);
        EXPECT_EQ(firstQueue->getID(), KestroMessageQueueMixin::kestroQueueID_);
        made(tag, second);
        EXPECT_EQ(&firstFactory, KestroMessageQueueMixin::queueFactory_);
        EXPECT_EQ(firstQueue->getID(), KestroMessageQueueMixin::kestroQueueID_);
    }
    // A new class object sets them again.
    ClassHolder again;
    made(again, second);
    EXPECT_EQ(&secondFactory, KestroMessageQueueMixin::queueFactory_);
    EXPECT_EQ(secondQueue->getID(), KestroMessageQueueMixin::kestroQueueID_);
    firstQueue->release();
    secondQueue->release();
}

// The browser answers from the set it was made with: the bool prototype at id 104 gives the bool
// stream type, and the item carries that prototype as given, true, and not the zero value false.
TEST_F(TagMonadClassTest, OfflineBrowserOfTheAttributes) {
    ClassHolder tag;
    const VarData attributes = Dict({{Id(10), VarData(2.0)},
                                     {Id(100), VarData(20022.0)},
                                     {Id(102), VarData(20023.0)},
                                     {Id(104), VarData(true)}});
    zu::kestro::IOfflineItemBrowser* browser = tag->getOfflineBrowser(attributes);
    ASSERT_NE(nullptr, browser);
    zu::kestro::BrowseItem item;
    EXPECT_EQ(2u, browser->getItem(zu::vor::WendoURL(), item));
    EXPECT_EQ(6u, item.access);
    EXPECT_EQ(zu::kestro::k_StreamBool, item.dataType);
    EXPECT_EQ("b:true", Show(item.prototype));
    browser->release();
}

// The definition holds the creator function, and newClass() goes through it. Both objects are
// still alive when their addresses are compared, so a reused address cannot make two objects look
// like one.
TEST_F(TagMonadClassTest, EveryInstanceIsANewClassObject) {
    const zu::kestro::mdf::MonadClassDef definition(WideString(u"Tag"), &TagMonadClass::instance);
    IMonadClass* a = definition.newClass();
    IMonadClass* b = definition.newClass();
    EXPECT_NE(nullptr, dynamic_cast<TagMonadClass*>(a));
    EXPECT_NE(nullptr, dynamic_cast<TagMonadClass*>(b));
    EXPECT_NE(a, b);
    a->release();
    b->release();
}

} // namespace
