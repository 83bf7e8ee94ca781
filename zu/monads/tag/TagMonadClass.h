// The class object of the tag, the one class of the built-in monad library: the description of
// a tag's attribute set, the class record, new tags and offline item browsers.
//
// The description (getAttributeInfo) is a tree addressed by paths of attribute names, compared
// without regard to ASCII case; it is built anew at every call. Its defaults are those a
// configuration tool offers and differ in places from the dictionary's, which a tag applies to
// attributes a set leaves out (TagAttributeDictionary.h).
//
// Threads: the message thread only. newMonad writes the process-wide queue statics of the
// message layer, once per class object, before the class's first tag is made.
#pragma once

#include "zu/kestro/mdf/MonadClassDef.h"
#include "zu/kestro/monad/AttributeInfo.h"
#include "zu/kestro/monad/MonadClassBase.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/Vector.h"
#include "zu/vor/WChar.h"

namespace zu {
namespace monads {
namespace tag {

class TagMonadClass : public zu::kestro::monad::MonadClassBase {
public:
    // The names of the tag attributes, as the description's paths and a version-1 set use them.
    // The two switches, ids 300 and 400, are named "Enabled" in the description and are keyed
    // "ScalingEnabled" and "LoggingEnabled" in a version-1 set.
    static constexpr const zu::vor::WChar* k_sourceTypeAttribName_ = u"SourceType";
    static constexpr const zu::vor::WChar* k_qrxSourceAttribName_ = u"QRXSource";
    static constexpr const zu::vor::WChar* k_accessTypeAttribName_ = u"AccessType";
    static constexpr const zu::vor::WChar* k_connectionTypeAttribName_ = u"ConnectionType";
    static constexpr const zu::vor::WChar* k_prototypeAttribName_ = u"Prototype";
    static constexpr const zu::vor::WChar* k_onScanAttribName_ = u"OnScan";
    static constexpr const zu::vor::WChar* k_updateDeadbandHWAttribName_ = u"HardwareUpdateDeadband";
    static constexpr const zu::vor::WChar* k_updateDeadbandCltAttribName_ = u"ClientUpdateDeadband";
    static constexpr const zu::vor::WChar* k_initializeAttribName_ = u"Initialize";
    static constexpr const zu::vor::WChar* k_initialValueAttribName_ = u"InitialValue";
    static constexpr const zu::vor::WChar* k_unitsAttribName_ = u"Units";
    static constexpr const zu::vor::WChar* k_scalingAttribName_ = u"Scaling";
    static constexpr const zu::vor::WChar* k_loggingAttribName_ = u"Logging";
    static constexpr const zu::vor::WChar* k_bufferValueLimitAttribName_ = u"BufferValueLimit";
    static constexpr const zu::vor::WChar* k_bufferSizeLimitAttribName_ = u"BufferSizeLimit";
    static constexpr const zu::vor::WChar* k_singleWriterAttribName_ = u"SingleWriter";
    static constexpr const zu::vor::WChar* k_alarmEnabledAttribName_ = u"AlarmsEnabled";
    static constexpr const zu::vor::WChar* k_alarmEventOnChangeName_ = u"EventOnDataChange";
    static constexpr const zu::vor::WChar* k_scalingEnabledAttribName_ = u"Enabled";
    static constexpr const zu::vor::WChar* k_scalingNumericScalingTypeAttribName_ = u"NumericScalingType";
    static constexpr const zu::vor::WChar* k_scalingRawMinAttribName_ = u"RawMin";
    static constexpr const zu::vor::WChar* k_scalingRawMaxAttribName_ = u"RawMax";
    static constexpr const zu::vor::WChar* k_scalingEngineeringMinAttribName_ = u"EngineeringMin";
    static constexpr const zu::vor::WChar* k_scalingEngineeringMaxAttribName_ = u"EngineeringMax";
    static constexpr const zu::vor::WChar* k_scalingCoerceAttribName_ = u"Coerce";
    static constexpr const zu::vor::WChar* k_scalingInvertAttribName_ = u"Invert";
    static constexpr const zu::vor::WChar* k_scalingInvertMaskAttribName_ = u"InvertMask";
    static constexpr const zu::vor::WChar* k_scalingSelectMaskAttribName_ = u"SelectMask";
    static constexpr const zu::vor::WChar* k_loggingEnabledAttribName_ = u"Enabled";
    static constexpr const zu::vor::WChar* k_loggingLogDataAttribName_ = u"LogData";
    static constexpr const zu::vor::WChar* k_loggingLogEventsAttribName_ = u"LogEvents";
    static constexpr const zu::vor::WChar* k_loggingDeadbandAttribName_ = u"Deadband";
    static constexpr const zu::vor::WChar* k_loggingNumericResolutionAttribName_ = u"NumericResolution";
    static constexpr const zu::vor::WChar* k_loggingTimeResolutionAttribName_ = u"TimeResolution";
    static constexpr const zu::vor::WChar* k_loggingStringTypeAttribName_ = u"StringType";

    // The described default of TimeResolution: 0.00001 s.
    static const zu::vor::RelTime k_timeResolutionDefault_;

    // The factory of the library's class "Tag": a new class object at every call.
    static zu::kestro::monad::IMonadClass* instance(const zu::kestro::mdf::MonadClassDef& definition);

    TagMonadClass();

    TagMonadClass(const TagMonadClass&) = delete;
    TagMonadClass& operator=(const TagMonadClass&) = delete;

    // The description at path; a path without an entry gets the base's record.
    zu::kestro::monad::AttributeInfo
    getAttributeInfo(const zu::vor::Vector<zu::vor::WideString>& path) override;
    // Sets the queue statics from host at the first call of this object, then a new tag; what
    // the tag's construction throws passes on.
    zu::kestro::monad::IMonad* newMonad(zu::kestro::monad::IMonadRx* host, const VarData& attributes,
                                        const VarData& state) override;
    // The base's record named "tag", with codeList1 = 4, 5, 6.
    zu::kestro::monad::ClassInfo getClassInfo() override;
    // A new ItemBrowser of attributes; the caller ends it with its release().
    zu::kestro::IOfflineItemBrowser* getOfflineBrowser(const VarData& attributes) override;
    // Checks a tag attribute set in a fixed order and stops at the first fault: false with the
    // failing attribute's path appended to error.path and error.message set; true, error as it
    // was, for a valid set. The set is never changed. A Scaling or Logging that is not a
    // dictionary throws the value library's type error. (TagMonadClassValidation.cpp)
    bool validateAttributes(const VarData& attributes, zu::kestro::monad::AttributeError& error) override;
    void release() override;

protected:
    ~TagMonadClass() override;

private:
    // The conditions under which an attribute applies, by the value type of Prototype.
    zu::vor::Vector<zu::kestro::monad::AttributeCondition> m_numericPrototypes;
    zu::vor::Vector<zu::kestro::monad::AttributeCondition> m_booleanPrototypes;
    zu::vor::Vector<zu::kestro::monad::AttributeCondition> m_bitArrayPrototypes;
    // The three above, in that order.
    zu::vor::Vector<zu::kestro::monad::AttributeCondition> m_scalablePrototypes;
    // The kind of InitialValue by the value type of Prototype.
    zu::vor::Vector<zu::kestro::monad::AttributeKindChoice> m_valueKindChoices;
    bool m_queueStaticsSet = false;
};

} // namespace tag
} // namespace monads
} // namespace zu
