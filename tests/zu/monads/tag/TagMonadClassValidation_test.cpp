/*
 * Runs validateAttributes over a table of attribute sets and checks its answer, the path and
 * message it leaves in the error, and that the set itself is unchanged. Each set is built with
 * Dict or V2, serialized, validated and serialized again. The error starts out with a path and a
 * message of its own, so the same checks tell an untouched error from one that was appended to. A
 * second test covers sets for which the call throws instead of answering.
 */
#include "zu/monads/tag/TagMonadClass.h"

#include "support/NoLiveValues.h"
#include "support/TextOf.h"
#include "support/monads/AttributeErrorPath.h"
#include "support/monads/TagAttributeSets.h"

#include "wendo/qystatic/VarDataExceptions.h"
#include "zu/monads/tag/TagDataType.h"
#include "zu/vor/AutoBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using tagtest::Dict;
using tagtest::Id;
using tagtest::Name;
using tagtest::PathOf;
using testsupport::Text;
using zu::kestro::monad::AttributeError;
using zu::monads::tag::TagMonadClass;
using zu::vor::WideString;

namespace {

class TagMonadClassValidationTest : public testsupport::NoLiveValues {};

// A class object is ended by release() and not by delete, so unique_ptr needs this deleter.
struct Releaser {
    void operator()(TagMonadClass* c) const { c->release(); }
};
using Class = std::unique_ptr<TagMonadClass, Releaser>;

// Every ordering comparison with NaN is false, so a plain limit test such as x < 0 lets it
// through. A deadband or raw limit has its own text for NaN, while BufferSizeLimit reports it with
// the positive-value text.
const double k_NaN = std::numeric_limits<double>::quiet_NaN();

// A version-2 set: {10: 2} and the entries.
VarData V2(tagtest::Entries entries) {
    VarData set = Dict(entries);
    set.set(Id(10), VarData(2.0));
    return set;
}

// Serializes the value and copies the bytes out before the buffer goes out of scope. Comparing
// bytes from before and after a call shows a change without naming the members to look at.
std::vector<std::uint8_t> Bytes(const VarData& value) {
    zu::vor::AutoBuffer buffer;
    value.appendTo(buffer, false);
    return std::vector<std::uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

const char* const k_Missing = "You must specify this attribute.";
const char* const k_Boolean = "This attribute must be a boolean value.";
const char* const k_NaNText = "The attribute can not be set to NaN.";
// A BufferValueLimit of 0 passes and draws no message; -1 draws this one, and so does a
// BufferSizeLimit of NaN.
const char* const k_Positive = "This attribute must be a positive numeric value.";
const char* const k_InvalidURL = "This is not a valid URL.";
// Told of the tag as a whole: the path gets no name appended, unlike the scaling text below, which
// comes with the path Scaling. The mere presence of a deadband entry is enough, as the text tag
// with its switch set to false shows.
const char* const k_NoDeadband = "Tags of this type cannot have numeric deadbanding.";
const char* const k_NoScaling = "Tags of this type cannot have scaling.";
const char* const k_BitArrayMask = "This attribute must be a bit array value.";
// A std::string and not a character pointer, so that the cases can append their list with +. The
// codes follow in the validator's own order, as in 20011, 20012, 20010 for Initialize, which is
// not numeric order.
const std::string k_OneOf = "This attribute must have one of the following values: ";

// Sets come in two forms. Version 1 uses names, and an absent QRXSource, ConnectionType or scaling
// type is reported as missing. Version 2 uses numeric ids and fills such gaps with defaults: id
// 100 with 20022 alone passes, since the absent URL becomes an empty text that the grammar
// accepts. Errors use names in both forms, so a fault in id 105 is reported as OnScan.
TEST_F(TagMonadClassValidationTest, AttributeSets) {
    // Prototypes matter here by their kind, not by their value: the kind decides which checks
    // apply to deadbands, scaling and the initial value. The number allows both deadbands and
    // scaling, false allows scaling but no deadbands, and the text allows neither.
    const VarData number = VarData(0.0);
    const VarData boolean = VarData(false);
    const VarData text = VarData("");
    const VarData bits = VarData(0u);
    // Taken from the data type code, so these cases use the same value that code gives for a
    // signed 64-bit tag. Such a tag scales as a number, yet its initial value may be of another
    // kind: a wide text passes.
    const VarData signed64 = zu::monads::tag::zeroValueOfDataType(zu::monads::tag::k_SignedFlexDataType);
    // QRX is the source type for which URL, access and connection are all checked. CE, 20031,
    // checks the URL alone, and Memory, 20021, ignores even that, so 5.0 passes there as a URL.
    const VarData qrx = VarData(20022.0);
    const VarData url = VarData(u"\\\\PC1\\Main\\Folder.Item");
    struct Case {
        const char* name;
        VarData set;
        std::string path;    // "" with a message: the path unchanged
        std::string message; // "" passes
    };
    // Switches decide what is read. The initial value counts for Initialize 20010; with 20011 a
    // text passes on a number tag. With ScalingEnabled false the scaling limits are not looked at.
    // The engineering range may run from 100 down to 0, but not from 5 to 5. In the last case id
    // 115 is listed before id 105 and both are wrong, yet OnScan is the one told: the validator's
    // order of checks counts, not the order in which the set was written.
    const std::vector<Case> cases = {
        {"empty, version 1", Dict({}), "", ""},
        {"version 2 with nothing else", V2({}), "", ""},
        // Source.
        {"QRX, invalid URL", V2({{Id(100), qrx}, {Id(101), VarData(u"a\\..\\b")}}), "QRXSource",
         k_InvalidURL},
        {"QRX, URL absent: the empty default passes the grammar", V2({{Id(100), qrx}}), "", ""},
        {"QRX, valid URL", V2({{Id(100), qrx}, {Id(101), url}}), "", ""},
        {"QRX, ConnectionType off the list",
         V2({{Id(100), qrx}, {Id(101), url}, {Id(103), VarData(20025.0)}}), "ConnectionType",
         k_OneOf + "20026, 20027"},
        {"QRX, AccessType off the list", V2({{Id(100), qrx}, {Id(101), url}, {Id(102), VarData(20026.0)}}),
         "AccessType", k_OneOf + "20023, 20024, 20025"},
        {"version-1 QRX without QRXSource", Dict({{Name(u"SourceType"), VarData(u"QRX")}}), "QRXSource",
         k_Missing},
        {"version-1 QRX without ConnectionType",
         Dict({{Name(u"SourceType"), VarData(u"QRX")}, {Name(u"QRXSource"), url}}), "ConnectionType",
         k_Missing},
        {"version-1 QRX complete",
         Dict({{Name(u"SourceType"), VarData(u"QRX")},
               {Name(u"QRXSource"), url},
               {Name(u"ConnectionType"), VarData(u"UpFront")},
               {Name(u"AccessType"), VarData(u"Input Only")}}),
         "", ""},
        {"CE: connection and access play no part",
         V2({{Id(100), VarData(20031.0)}, {Id(101), url}, {Id(102), VarData(5.0)}, {Id(103), VarData(u"x")}}),
         "", ""},
        {"CE, invalid URL", V2({{Id(100), VarData(20031.0)}, {Id(101), VarData(u"'abc")}}), "QRXSource",
         k_InvalidURL},
        {"Memory: the URL plays no part", V2({{Id(100), VarData(20021.0)}, {Id(101), VarData(5.0)}}), "", ""},
        {"unknown source type", V2({{Id(100), VarData(5.0)}}), "SourceType", k_OneOf + "20021, 20022, 20031"},
        {"version-1 CE is no code", Dict({{Name(u"SourceType"), VarData(u"CE")}}), "SourceType",
         k_OneOf + "20021, 20022, 20031"},
        // On scan and deadbands.
        {"OnScan a number", V2({{Id(105), VarData(1.0)}}), "OnScan", k_Boolean},
        {"bool tag, hardware deadband", V2({{Id(104), boolean}, {Id(106), VarData(0.5)}}), "", k_NoDeadband},
        {"text tag, deadband switch", V2({{Id(104), text}, {Id(117), VarData(false)}}), "", k_NoDeadband},
        {"no prototype, client deadband", V2({{Id(107), VarData(0.5)}}), "", k_NoDeadband},
        {"double tag, deadbands",
         V2({{Id(104), number}, {Id(117), VarData(true)}, {Id(106), VarData(0.1)}, {Id(107), VarData(0.2)}}),
         "", ""},
        {"double tag, deadband switch a number", V2({{Id(104), number}, {Id(117), VarData(1.0)}}),
         "UpdateDeadbandEnabled", k_Boolean},
        {"double tag, NaN deadband", V2({{Id(104), number}, {Id(106), VarData(k_NaN)}}),
         "HardwareUpdateDeadband", k_NaNText},
        {"sub-kind 7 tag, client deadband a text",
         V2({{Id(104), VarData(7u, 0.0)}, {Id(107), VarData(u"1")}}), "ClientUpdateDeadband",
         "This attribute must be a numeric value."},
        // Initial value.
        {"Initialize off the list", V2({{Id(108), VarData(20013.0)}}), "Initialize",
         k_OneOf + "20011, 20012, 20010"},
        {"initial value absent", V2({{Id(104), number}, {Id(108), VarData(20010.0)}}), "InitialValue",
         k_Missing},
        {"double tag, text initial value",
         V2({{Id(104), number}, {Id(108), VarData(20010.0)}, {Id(109), VarData("1")}}), "InitialValue",
         "This attribute must be numeric."},
        {"sub-kind 3 tag, bit-array initial value",
         V2({{Id(104), VarData(3u, 0.0)}, {Id(108), VarData(20010.0)}, {Id(109), VarData(1u)}}), "", ""},
        {"string tag, wide initial value",
         V2({{Id(104), text}, {Id(108), VarData(20010.0)}, {Id(109), VarData(u"a")}}), "InitialValue",
         "This attribute must be a string."},
        {"string tag, narrow initial value",
         V2({{Id(104), text}, {Id(108), VarData(20010.0)}, {Id(109), VarData("a")}}), "", ""},
        {"bool tag, number initial value",
         V2({{Id(104), boolean}, {Id(108), VarData(20010.0)}, {Id(109), VarData(1.0)}}), "InitialValue",
         "This attribute must be logical."},
        {"bit-array tag, plain number initial value",
         V2({{Id(104), bits}, {Id(108), VarData(20010.0)}, {Id(109), VarData(3.0)}}), "InitialValue",
         "This attribute must be a bit array."},
        {"64-bit tag takes any initial value",
         V2({{Id(104), signed64}, {Id(108), VarData(20010.0)}, {Id(109), VarData(u"x")}}), "", ""},
        {"no prototype takes any initial value", V2({{Id(108), VarData(20010.0)}, {Id(109), VarData(true)}}),
         "", ""},
        {"initial value unread from state",
         V2({{Id(104), number}, {Id(108), VarData(20011.0)}, {Id(109), text}}), "", ""},
        // Alarms.
        {"AlarmsEnabled a text", V2({{Id(200), VarData(u"yes")}}), "AlarmsEnabled", k_Boolean},
        {"EventOnDataChange a number", V2({{Id(212), VarData(1.0)}}), "EventOnDataChange", k_Boolean},
        {"alarms hold anything", V2({{Id(200), VarData(true)}, {Id(10000), VarData(5.0)}}), "", ""},
        // Scaling of numbers.
        {"equal raw limits",
         V2({{Id(104), number}, {Id(111), Dict({{Id(302), VarData(5.0)}, {Id(303), VarData(5.0)}})}}),
         "Scaling/RawMax", "The max attribute must be greater than or equal to the min attribute."},
        {"reversed raw limits",
         V2({{Id(104), number}, {Id(111), Dict({{Id(302), VarData(6.0)}, {Id(303), VarData(5.0)}})}}),
         "Scaling/RawMax", "The max attribute must be greater than or equal to the min attribute."},
        {"reversed engineering range",
         V2({{Id(104), number}, {Id(111), Dict({{Id(304), VarData(100.0)}, {Id(305), VarData(0.0)}})}}), "",
         ""},
        {"empty engineering range",
         V2({{Id(104), number}, {Id(111), Dict({{Id(304), VarData(5.0)}, {Id(305), VarData(5.0)}})}}),
         "Scaling/EngineeringMax", "The max attribute must be different than the min attribute."},
        {"NaN raw minimum", V2({{Id(104), number}, {Id(111), Dict({{Id(302), VarData(k_NaN)}})}}),
         "Scaling/RawMin", k_NaNText},
        {"scaling type off the list", V2({{Id(104), number}, {Id(111), Dict({{Id(301), VarData(20018.0)}})}}),
         "Scaling/NumericScalingType", k_OneOf + "20016, 20017"},
        {"square root", V2({{Id(104), number}, {Id(111), Dict({{Id(301), VarData(20017.0)}})}}), "", ""},
        {"Coerce a number", V2({{Id(104), number}, {Id(111), Dict({{Id(306), VarData(1.0)}})}}),
         "Scaling/Coerce", k_Boolean},
        {"64-bit tag scales as a number",
         V2({{Id(104), signed64}, {Id(111), Dict({{Id(302), VarData(5.0)}, {Id(303), VarData(5.0)}})}}),
         "Scaling/RawMax", "The max attribute must be greater than or equal to the min attribute."},
        {"scaling disabled is not checked",
         V2({{Id(104), number},
             {Id(111), Dict({{Id(300), VarData(false)}, {Id(302), VarData(5.0)}, {Id(303), VarData(5.0)}})}}),
         "", ""},
        {"scaling switch a number", V2({{Id(104), number}, {Id(111), Dict({{Id(300), VarData(1.0)}})}}),
         "ScalingEnabled", k_Boolean},
        {"version-1 scaling has no defaults",
         Dict({{Name(u"Prototype"), number},
               {Name(u"Scaling"), Dict({{Name(u"ScalingEnabled"), VarData(true)}})}}),
         "Scaling/NumericScalingType", k_Missing},
        {"version-1 scaling complete",
         Dict({{Name(u"Prototype"), number},
               {Name(u"Scaling"), Dict({{Name(u"ScalingEnabled"), VarData(true)},
                                        {Name(u"NumericScalingType"), VarData(u"Square Root")},
                                        {Name(u"RawMin"), VarData(0.0)},
                                        {Name(u"RawMax"), VarData(10.0)},
                                        {Name(u"EngineeringMin"), VarData(0.0)},
                                        {Name(u"EngineeringMax"), VarData(1.0)}})}}),
         "", ""},
        // Scaling of other kinds.
        {"bit-array tag, invert mask a plain number",
         V2({{Id(104), bits}, {Id(111), Dict({{Id(308), VarData(3.0)}})}}), "Scaling/InvertMask",
         k_BitArrayMask},
        {"bit-array tag, select mask a plain number",
         V2({{Id(104), bits}, {Id(111), Dict({{Id(308), VarData(3u)}, {Id(309), VarData(3.0)}})}}),
         "Scaling/SelectMask", k_BitArrayMask},
        {"bit-array tag, masks",
         V2({{Id(104), bits}, {Id(111), Dict({{Id(308), VarData(3u)}, {Id(309), VarData(7u)}})}}), "", ""},
        {"bool tag, Invert a number", V2({{Id(104), boolean}, {Id(111), Dict({{Id(307), VarData(1.0)}})}}),
         "Scaling/Invert", k_Boolean},
        {"bool tag, Invert by default", V2({{Id(104), boolean}, {Id(111), Dict({})}}), "", ""},
        {"string tag, scaling enabled", V2({{Id(104), text}, {Id(111), Dict({{Id(300), VarData(true)}})}}),
         "Scaling", k_NoScaling},
        {"string tag, scaling disabled", V2({{Id(104), text}, {Id(111), Dict({{Id(300), VarData(false)}})}}),
         "", ""},
        {"no prototype, scaling enabled by default", V2({{Id(111), Dict({})}}), "Scaling", k_NoScaling},
        // Logging.
        {"logging switch a number", V2({{Id(112), Dict({{Id(400), VarData(1.0)}})}}), "LoggingEnabled",
         k_Boolean},
        {"logging members hold anything",
         V2({{Id(112), Dict({{Id(400), VarData(true)}, {Id(403), VarData(u"x")}})}}), "", ""},
        // Buffering and writers.
        {"UseBuffering a number", V2({{Id(116), VarData(1.0)}}), "UseBuffering", k_Boolean},
        {"BufferValueLimit -1", V2({{Id(113), VarData(-1.0)}}), "BufferValueLimit", k_Positive},
        {"BufferValueLimit 0", V2({{Id(113), VarData(0.0)}}), "", ""},
        {"BufferSizeLimit NaN", V2({{Id(114), VarData(k_NaN)}}), "BufferSizeLimit", k_Positive},
        {"SingleWriter a number", V2({{Id(115), VarData(1.0)}}), "SingleWriter", k_Boolean},
        // The first fault in order is the one told.
        {"first of two faults", V2({{Id(115), VarData(1.0)}, {Id(105), VarData(1.0)}}), "OnScan", k_Boolean},
    };
    // One class object serves every case, so a validator that carried something over from one set
    // to the next could show up as a wrong answer further down.
    Class tagClass(new TagMonadClass());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> before = Bytes(c.set);
        // A caller's earlier path stays; a failure appends to it and replaces the message.
        AttributeError error;
        // Without an element already in the path, a validator that assigned the path instead of
        // appending to it would go unnoticed.
        error.path.push_back(WideString(u"Outer"));
        error.message = WideString(u"earlier");
        const bool valid = tagClass->validateAttributes(c.set, error);
        EXPECT_EQ(c.message.empty(), valid);
        // Scaling/RawMax is expected as Outer/Scaling/RawMax: a fault inside a dictionary adds the
        // dictionary's name and then the member's. A pass, or a fault of the whole tag, leaves
        // Outer alone.
        EXPECT_EQ(c.path.empty() ? "Outer" : "Outer/" + c.path, PathOf(error));
        // On a pass the earlier message has to survive, so the validator must not clear the error
        // on entry.
        EXPECT_EQ(c.message.empty() ? "earlier" : c.message, Text(error.message));
        // Defaults used for version 2 must not be written into the caller's set, and a failed
        // check must not leave a change behind either.
        EXPECT_EQ(before, Bytes(c.set));
    }
}

// A Scaling or Logging that is no dictionary cannot be read for its switch: the value library's
// type error reaches the caller.
TEST_F(TagMonadClassValidationTest, ScalingOrLoggingNotADictionaryThrows) {
    Class tagClass(new TagMonadClass());
    // Ids 111 and 112 hold Scaling and Logging. The number prototype is a kind that allows
    // scaling, so the plain 5.0 is the one thing wrong with the set.
    for (const std::uint32_t id : {111u, 112u}) {
        SCOPED_TRACE(id);
        AttributeError error;
        EXPECT_THROW(
            tagClass->validateAttributes(V2({{Id(104), VarData(0.0)}, {Id(id), VarData(5.0)}}), error),
            TypeErrorException);
    }
}

} // namespace
