/*
 * Runs a tag: it builds the parts from an attribute set, holds the current value in a cache, and
 * passes values, quality and escapes between an optional source and the item that clients read.
 * The input item exists only when the set names a source with a non-empty URL, so a null
 * m_inputItem stands for "no source" throughout. build fixes the data type first, because the
 * cache, items, deadbands and scaler depend on it, and connects last. Connecting and disconnecting
 * set m_busy or m_reentered, which makes nested requests and notifications return at once. The
 * quality manager calls back into hasNoSource, publishQuality and publishStatus.
 */
#include "zu/monads/tag/TagMonad.h"

#include "zu/kestro/IConnect.h"
#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/plugin/FakeProcessName.h"
#include "zu/monads/tag/BooleanOf.h"
#include "zu/monads/tag/InputDataItem.h"
#include "zu/monads/tag/OutputDataItem.h"
#include "zu/monads/tag/ScopedFlag.h"
#include "zu/monads/tag/TagAttributeDictionary.h"
#include "zu/monads/tag/TagDataType.h"
#include "zu/monads/tag/TagPartsSetup.h"
#include "zu/monads/tag/ValueCache.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/Quality.h"

#include <exception>
#include <utility>

namespace zu {
namespace monads {
namespace tag {

namespace {

using zu::vor::AbsTime;
using zu::vor::WendoURL;

VarData Read(const VarData& attributes, std::uint32_t id, std::uint32_t version) {
    return getAttribute(attributes, attributeKey(id), version);
}

bool IsAbsent(const VarData& value) noexcept {
    return value.getTypeCode() == VarData::k_Null;
}

// Present: the dictionary says so, or reading gives a value.
bool ReadPresent(const VarData& attributes, std::uint32_t id, std::uint32_t version, VarData& value) {
    // An attribute that the dictionary holds with a null value still counts as present, so value
    // can be null after a true answer.
    value = Read(attributes, id, version);
    return hasAttribute(attributes, attributeKey(id), version) || !IsAbsent(value);
}

// An absent flag or number takes the given default, in every version.
bool ReadBool(const VarData& attributes, std::uint32_t id, std::uint32_t version, bool absent) {
    const VarData value = Read(attributes, id, version);
    return IsAbsent(value) ? absent : BooleanOf(value);
}

std::uint32_t ReadU32(const VarData& attributes, std::uint32_t id, std::uint32_t version,
                      std::uint32_t absent) {
    const VarData value = Read(attributes, id, version);
    return IsAbsent(value) ? absent : value.toUInt32();
}

// Everything but the two one-way codes, an absent attribute included, means both directions.
std::uint32_t AccessTypeOf(const VarData& value) noexcept {
    if (isEnumerationCode(value, k_InputOnlyCode)) {
        return TagMonad::k_AccessInputOnly;
    }
    if (isEnumerationCode(value, k_OutputOnlyCode)) {
        return TagMonad::k_AccessOutputOnly;
    }
    return TagMonad::k_AccessInputOutput;
}

zu::vor::WideString TextOf(const VarData& value) {
    return IsAbsent(value) ? zu::vor::WideString() : value.toUnicodeString();
}

bool HasSource(std::uint32_t sourceType) noexcept {
    return sourceType == k_QRXCode || sourceType == k_CECode;
}

// Up front when ConnectionType says so, or when a hardware deadband applies.
bool IsConnectUpFront(const VarData& attributes, std::uint32_t version) {
    if (isEnumerationCode(Read(attributes, k_ConnectionTypeAttribute, version), k_UpFrontCode)) {
        return true;
    }
    // An absent enabling flag counts as true, so holding the hardware deadband attribute is enough
    // to make the tag connect up front, whatever ConnectionType says.
    VarData deadband;
    return ReadBool(attributes, k_UpdateDeadbandEnabledAttribute, version, true) &&
           ReadPresent(attributes, k_HardwareUpdateDeadbandAttribute, version, deadband);
}

// These initial values apply when buffering is switched off and also stand in for a limit the set
// does not hold: one value, and the largest 32-bit byte count.
struct BufferLimits {
    std::uint32_t values = 1;
    std::uint32_t bytes = 0xFFFFFFFFu;
};

BufferLimits ReadBufferLimits(const VarData& attributes, std::uint32_t version) {
    BufferLimits limits;
    // With buffering off the two limit attributes are not read, so numbers left in the set have no
    // effect. With it on and a value limit of 10 but no size limit, the result is 10 and
    // 0xFFFFFFFF.
    if (ReadBool(attributes, k_UseBufferingAttribute, version, true)) {
        limits.values = ReadU32(attributes, k_BufferValueLimitAttribute, version, limits.values);
        limits.bytes = ReadU32(attributes, k_BufferSizeLimitAttribute, version, limits.bytes);
    }
    return limits;
}

// The cases have to agree with those of AsValueType, which picks the C++ type of the values handed
// to this cache. A new typed data type needs a case in both.
IValueCache* NewValueCache(std::uint32_t dataType) {
    switch (dataType) {
    case k_DoubleDataType:
        return new ValueCache<double>();
    case k_BoolDataType:
        return new ValueCache<bool>();
    default:
        return new ValueCache<VarData>();
    }
}

// Calls use with the value as the tag's value type: a double, a bool or the VarData itself.
template <typename Use>
void AsValueType(std::uint32_t dataType, const VarData& value, Use use) {
    switch (dataType) {
    case k_DoubleDataType:
        use(value.getDoubleValue());
        break;
    case k_BoolDataType:
        use(value.getBoolValue());
        break;
    default:
        use(value);
        break;
    }
}

// The test looks at the type code alone, so a number that already has a numeric sub-kind is left
// untouched.
void ChangeTypeTo(VarData& value, std::uint32_t code) {
    if (value.getTypeCode() != code) {
        value.changeType(code);
    }
}

void Report(const std::exception* e, std::uint32_t line) noexcept {
    zu::vor::ReportUnexpectedException(e, TagMonad::k_SourceFile, line);
}

} // namespace

TagMonad::TagMonad(TagMonadClass* monadClass, const VarData& attributes, zu::kestro::monad::IMonadRx* monadRx,
                   const VarData& state)
    : m_qualityManager(*this), m_monadRx(monadRx), m_monadClass(monadClass), m_sourceType(k_MemoryCode),
      m_connectionPoster(*this) {
    // C++ does not run the destructor of an object whose constructor throws, so the source has to
    // be ended here before the exception goes on to the caller.
    try {
        build(attributes, state);
    } catch (...) {
        // As destruction does: nothing may stay joined to a tag that never came to be.
        endSource();
        throw;
    }
}

TagMonad::~TagMonad() {
    endSource();
}

void TagMonad::build(const VarData& attributes, const VarData& state) {
    // The version is read once and handed to each later read, so all attributes are taken by the
    // same key format and defaults.
    const std::uint32_t version = attributeSetVersion(attributes);
    m_dataType = dataTypeOfAttributes(attributes, version);
    m_valueCache.reset(NewValueCache(m_dataType));

    VarData sourceType;
    if (ReadPresent(attributes, k_SourceTypeAttribute, version, sourceType)) {
        m_sourceType = sourceType.toUInt32();
        if (HasSource(m_sourceType)) {
            m_accessType = AccessTypeOf(Read(attributes, k_AccessTypeAttribute, version));
            m_sourceUrl.parse(TextOf(Read(attributes, k_QRXSourceAttribute, version)).c_str());
            // A URL without elements leaves the tag without an input item. The up-front flag is
            // worked out here because it matters only when there is something to connect.
            if (m_sourceUrl.getElementCount() > 0) {
                m_inputItem.reset(NewInputDataItem(*this, m_dataType));
                m_connectUpFront = IsConnectUpFront(attributes, version);
            }
        }
    }

    m_onScan = ReadBool(attributes, k_OnScanAttribute, version, true);
    const BufferLimits limits = ReadBufferLimits(attributes, version);
    m_bufferValueLimit = limits.values;
    m_bufferSizeLimit = limits.bytes;
    m_singleWriter = ReadBool(attributes, k_SingleWriterAttribute, version, false);

    // An empty result leaves both deadband members as they are. They must be in place before
    // applyInitialValue, which consults the hardware deadband.
    if (std::optional<TagDeadbands> deadbands = setUpDeadbands(attributes, version, m_dataType)) {
        m_hardwareDeadband = std::move(deadbands->hardware);
        m_clientDeadband = std::move(deadbands->client);
    }
    m_scaler = setUpScaler(attributes, version, m_dataType, m_inputItem != nullptr);

    VarData initialValue;
    const VarData initialize = Read(attributes, k_InitializeAttribute, version);
    // An absent Initialize means the same as the state code. The saved state may itself be null,
    // and then no initial value is applied further down.
    if (IsAbsent(initialize) || isEnumerationCode(initialize, k_StateCode)) {
        initialValue = state;
    } else if (isEnumerationCode(initialize, k_InitialValueCode)) {
        // Without an InitialValue the tag starts from the zero of its data type, for example 0.0
        // for code 0 and false for code 1. A code that has no zero value gives null, which is not
        // applied.
        if (!ReadPresent(attributes, k_InitialValueAttribute, version, initialValue)) {
            initialValue = zeroValueOfDataType(m_dataType);
        }
        // A tag that starts from a configured value has no use for saved state, so getState
        // answers false from here on.
        m_noSave = true;
    }

    m_itemBrowser.reset(new ItemBrowser(attributes));
    if (!IsAbsent(initialValue)) {
        applyInitialValue(initialValue);
    }
    // Connecting comes after the initial value has been cached, because connectSourceForWriting
    // hands the cache to the input item to write to the source.
    if (m_connectUpFront) {
        connectSourceForReading();
        connectSourceForWriting(true);
    }
    // The quality is published once more at the end, when the source, its connections and the
    // value have all been set up.
    m_qualityManager.publish();
}

void TagMonad::applyInitialValue(VarData value) {
    const AbsTime time = m_monadRx->now();
    // An engineering value: converted to the tag's type, never scaled.
    switch (m_dataType) {
    case k_DoubleDataType:
        ChangeTypeTo(value, VarData::k_Double);
        break;
    case k_BoolDataType:
        ChangeTypeTo(value, VarData::k_Bool);
        break;
    case k_TextDataType:
        ChangeTypeTo(value, VarData::k_AnsiString);
        break;
    // Goes through a plain number and then builds a new value with the bit array sub-kind: a
    // double 5.0 becomes the bit array 5. Changing the type code alone would not set the sub-kind.
    case k_BitArrayDataType:
        ChangeTypeTo(value, VarData::k_Double);
        value = VarData(VarData::k_BitArraySubKind, value.getDoubleValue());
        break;
    default:
        if (m_dataType >= k_FirstSubKindDataType && m_dataType <= k_LastSubKindDataType) {
            ChangeTypeTo(value, VarData::k_Double);
        }
        break;
    }
    // The deadband is asked only when the cache gives a value and both values are numbers. If it
    // turns the new value down, the method returns before touching the quality, the output item or
    // the cache.
    if (m_hardwareDeadband != nullptr && m_dataType != k_BoolDataType) {
        VarData cached;
        if (m_valueCache->getVarData(cached) && value.getTypeCode() == VarData::k_Double &&
            cached.getTypeCode() == VarData::k_Double &&
            !m_hardwareDeadband->newValue(value.getDoubleValue(), cached.getDoubleValue())) {
            return;
        }
    }
    // The quality manager is told first that there is a value and that the coercer result is 0, so
    // the publish below already reflects both.
    m_qualityManager.setHasValue();
    m_qualityManager.setCoercerResult(0);
    // The value goes to the output item, if there is one, then the quality is published and the
    // cache filled. The same time stamp is used for the output and the cache.
    AsValueType(m_dataType, value, [&](const auto& typed) {
        if (m_outputItem != nullptr) {
            m_outputItem->newValue(typed, time);
        }
        m_qualityManager.publish();
        m_valueCache->setValue(typed, time);
    });
}

// ---- IMonad

std::uint32_t TagMonad::browseFolder(const WendoURL& url, zu::vor::Vector<zu::kestro::BrowseItem>& items) {
    return m_itemBrowser->browseFolder(url, items);
}

std::uint32_t TagMonad::getItem(const WendoURL& url, zu::kestro::BrowseItem& item) {
    return m_itemBrowser->getItem(url, item);
}

zu::kestro::IDataItem* TagMonad::getDataItem(const zu::kestro::BrowseItem& item) {
    // Only the tag itself, an item with an empty URL, has a data item.
    if (item.url.getElementCount() != 0) {
        return nullptr;
    }
    IOutputDataItem* output = NewOutputDataItem(*this, m_dataType);
    // This is a plain pointer that the tag does not delete. It is cleared by outputItemReleased,
    // and a later call here replaces it with the newer item.
    m_outputItem = output;
    return output->getDataItem();
}

bool TagMonad::getState(VarData& state) {
    // State is saved only for a tag whose value comes from neither a source nor a configured
    // initial value. In the other cases the next build takes its value from elsewhere.
    if (m_inputItem != nullptr || m_noSave) {
        return false;
    }
    return m_valueCache->getVarData(state);
}

bool TagMonad::getChangedState(VarData& state) {
    return getState(state);
}

// Compares what a live edit cannot exchange: data type, source type, URL, access type, scan flag,
// buffer limits and the single-writer flag. Deadbands, scaling and the connection type are left
// out because attemptLiveEdit replaces those in place.
bool TagMonad::canEditLive(const VarData& attributes, std::uint32_t version) const {
    if (dataTypeOfAttributes(attributes, version) != m_dataType) {
        return false;
    }
    VarData sourceType;
    const bool typed = ReadPresent(attributes, k_SourceTypeAttribute, version, sourceType);
    // An absent SourceType is not a mismatch at this point; the source URL decides further down.
    if (typed && sourceType.toUInt32() != m_sourceType) {
        return false;
    }
    if (typed && HasSource(m_sourceType)) {
        WendoURL url;
        try {
            url.parse(TextOf(Read(attributes, k_QRXSourceAttribute, version)).c_str());
        } catch (const zu::vor::exception::SyntaxError&) {
            return false; // the host rebuilds the tag, which reports the text
        }
        if (!(url == m_sourceUrl) ||
            AccessTypeOf(Read(attributes, k_AccessTypeAttribute, version)) != m_accessType) {
            return false;
        }
    } else if (m_sourceUrl.getElementCount() != 0) {
        // A set without a SourceType ends up here when the tag has a source URL, and the tag must
        // be rebuilt. If the tag has no source URL either, the comparison goes on with the limits
        // and flags.
        return false;
    }
    const BufferLimits limits = ReadBufferLimits(attributes, version);
    return ReadBool(attributes, k_OnScanAttribute, version, true) == m_onScan &&
           limits.values == m_bufferValueLimit && limits.bytes == m_bufferSizeLimit &&
           ReadBool(attributes, k_SingleWriterAttribute, version, false) == m_singleWriter;
}

bool TagMonad::attemptLiveEdit(const VarData& attributes) {
    const std::uint32_t version = attributeSetVersion(attributes);
    if (!canEditLive(attributes, version)) {
        return false;
    }
    // The new parts are made before the old ones go, so a failure keeps the tag as it was.
    std::optional<TagDeadbands> deadbands = setUpDeadbands(attributes, version, m_dataType);
    // The scaler is told whether there is an input item, as in build. The item is not replaced by
    // a live edit, so the answer stays valid.
    std::unique_ptr<ScalerBase> scaler = setUpScaler(attributes, version, m_dataType, m_inputItem != nullptr);
    m_itemBrowser->setPrototype(attributes);
    if (deadbands) {
        m_hardwareDeadband = std::move(deadbands->hardware);
        m_clientDeadband = std::move(deadbands->client);
    }
    m_scaler = std::move(scaler);

    // Without a source URL there is no connection to make or drop, so the connection type does not
    // matter.
    if (m_sourceUrl.getElementCount() == 0) {
        return true;
    }
    const bool upFront = IsConnectUpFront(attributes, version);
    if (upFront == m_connectUpFront) {
        return true;
    }
    m_connectUpFront = upFront;
    if (upFront) {
        connectSourceForReading();
        connectSourceForWriting(true);
    } else if (m_inputItem != nullptr && m_sourceConnection != nullptr && m_outputItem == nullptr) {
        // The connection is dropped only while no output item exists, since a client's item may
        // still depend on it. With one present just the flag changes.
        disconnectSourceWriting();
        disconnectSourceReading();
    }
    return true;
}

void TagMonad::release() {
    delete this;
}

void TagMonad::endSource() noexcept {
    if (m_inputItem == nullptr) {
        return;
    }
    // Each step has its own try block, so a disconnect that throws does not keep the next step
    // from running. Nothing may escape, because the method is noexcept and is also called from the
    // destructor.
    if (m_sourceConnection != nullptr) {
        try {
            m_sourceConnection->disconnectInput();
        } catch (const std::exception& e) {
            Report(&e, __LINE__);
        } catch (...) {
            Report(nullptr, __LINE__);
        }
        try {
            m_sourceConnection->disconnectOutput();
        } catch (const std::exception& e) {
            Report(&e, __LINE__);
        } catch (...) {
            Report(nullptr, __LINE__);
        }
        // The smart pointer gives up the connection before the explicit release call, so it cannot
        // let go of the same connection a second time if that call throws.
        zu::kestro::IConnection* connection = m_sourceConnection.release();
        try {
            connection->release();
        } catch (const std::exception& e) {
            Report(&e, __LINE__);
        } catch (...) {
            Report(nullptr, __LINE__);
        }
    }
    // The input item goes last, because the connection was created with its data item and may use
    // it until released.
    m_inputItem.reset();
}

// ---- The source connection

void TagMonad::makeSourceConnection() {
    // An existing connection is reused, so both connect methods can call this freely. It can also
    // return without making one, which is why they test m_sourceConnection afterwards. Callers
    // must have checked m_inputItem, which is used here without a test.
    if (m_sourceConnection != nullptr) {
        return;
    }
    zu::kestro::IConnect* service = m_monadRx->getIConnect();
    if (service == nullptr) {
        return;
    }
    const WendoURL ownUrl = m_monadRx->getURL();
    zu::kestro::IDataItem* item = m_inputItem->getDataItem();
    const auto kind = static_cast<zu::kestro::StreamDataType>(streamTypeOfDataType(m_dataType));
    zu::kestro::IConnection* connection = nullptr;
    if (m_sourceType == k_CECode) {
        auto* byId = dynamic_cast<zu::kestro::IGetInterface*>(service);
        auto* service2 =
            byId != nullptr
                ? dynamic_cast<zu::kestro::IConnect2*>(byId->getInterface(zu::kestro::k_IConnect2ID))
                : nullptr;
        // This source type needs the extended connect interface, since the plug-in ID is passed in
        // the call. A host that does not offer it leaves the tag unconnected.
        if (service2 == nullptr) {
            return;
        }
        // The client plug-in serves the path behind the fake process of this computer.
        WendoURL sourcePath;
        sourcePath.setKind(WendoURL::k_LocalMachineURL);
        sourcePath.appendElement(
            WendoURL::Element(0, zu::vor::WideString(zu::kestro::plugin::k_FakeProcessName)));
        sourcePath.append(m_sourceUrl, u'\\');
        connection = service2->newConnection(item, kind, k_SourceConnectionFlags, sourcePath, ownUrl,
                                             k_CESourcePlugInID, false);
    } else {
        connection = service->newConnection(item, kind, k_SourceConnectionFlags, m_sourceUrl, ownUrl, false);
    }
    m_sourceConnection.reset(connection);
}

void TagMonad::connectSourceForReading() {
    // Nothing happens without an input item, while a connect or disconnect is already running, or
    // when a readable stream exists. Calling this repeatedly is therefore harmless.
    if (m_inputItem == nullptr || m_busy || m_reentered || m_inputItem->hasReadableStream()) {
        return;
    }
    bool connected = false;
    {
        // The inner block ends before the publish below, so both flags are down by then.
        // hasNoSource reads m_readerPending and would otherwise still answer false after a failed
        // attempt.
        const ScopedFlag busy(m_busy);
        const ClearOnExit pending(m_readerPending);
        makeSourceConnection();
        // An output-only tag gets its connection object here but does not connect the input, so it
        // takes the path for "not connected" below.
        if (m_sourceConnection != nullptr &&
            (m_accessType == k_AccessInputOnly || m_accessType == k_AccessInputOutput)) {
            connected = m_sourceConnection->connectInput();
        }
    }
    if (!connected) {
        m_qualityManager.publish(); // the no-source state may have changed
    }
}

void TagMonad::connectSourceForWriting(bool request) {
    if (m_inputItem == nullptr || m_busy || m_reentered || m_inputItem->hasWritableStream()) {
        return;
    }
    bool connected = false;
    {
        const ScopedFlag busy(m_busy);
        makeSourceConnection();
        if (m_sourceConnection != nullptr &&
            (m_accessType == k_AccessOutputOnly || m_accessType == k_AccessInputOutput)) {
            // request selects between the two output modes of the connection. The up-front paths
            // in build and attemptLiveEdit pass true.
            connected =
                request ? m_sourceConnection->connectRequestOutput() : m_sourceConnection->connectOutput();
        }
    }
    if (!connected) {
        m_qualityManager.publish();
    }
    // What the tag holds goes to the newly connected source.
    m_inputItem->writeValueFromCacheToSource(m_valueCache.get());
}

void TagMonad::disconnectSourceReading() {
    if (m_inputItem == nullptr || m_sourceConnection == nullptr || m_busy || m_reentered) {
        return;
    }
    // While the flag is up, notifications that the disconnect sets off return at their guards, so
    // they post no message and start no new connection.
    const ScopedFlag reentered(m_reentered);
    m_sourceConnection->disconnectInput();
}

void TagMonad::disconnectSourceWriting() {
    if (m_inputItem == nullptr || m_sourceConnection == nullptr || m_busy || m_reentered) {
        return;
    }
    const ScopedFlag reentered(m_reentered);
    m_sourceConnection->disconnectOutput();
}

void TagMonad::notifyReaderConnected() {
    if (m_inputItem == nullptr || m_busy || m_reentered) {
        return;
    }
    // The flag goes up before the message is posted. From then on hasNoSource answers false, so
    // the quality does not report a missing source while the connection is still waiting to be
    // made.
    m_readerPending = true;
    m_connectionPoster.postMessage(ConnectionSelfPoster::k_ReaderConnected, false);
}

void TagMonad::notifyWriterConnected(bool request) {
    if (m_inputItem == nullptr || m_busy || m_reentered) {
        return;
    }
    // Posts the request instead of connecting within the caller's call. Unlike the reader case it
    // sets no pending flag, so hasNoSource is unaffected until a stream exists.
    m_connectionPoster.postMessage(ConnectionSelfPoster::k_WriterConnected, request);
}

void TagMonad::notifyReaderDisconnected() {
    if (m_inputItem == nullptr || m_busy || m_reentered) {
        return;
    }
    m_connectionPoster.postMessage(ConnectionSelfPoster::k_ReaderDisconnected, false);
}

void TagMonad::notifyWriterDisconnected() {
    if (m_inputItem == nullptr || m_busy || m_reentered) {
        return;
    }
    m_connectionPoster.postMessage(ConnectionSelfPoster::k_WriterDisconnected, false);
}

// ---- What the items ask

void TagMonad::onSourceEscape(EscapeCommand command, const VarData& payload, const AbsTime& time,
                              bool publish) {
    // Quality and status are absorbed by the quality manager, which sends out its own composed
    // result. Other commands pass straight to the output item, or are dropped when there is none.
    switch (command) {
    case zu::kestro::StreamBaseType::k_EscapeQuality:
    case zu::kestro::StreamBaseType::k_EscapeQuality64:
        m_qualityManager.setSourceQuality(payload);
        break;
    case zu::kestro::StreamBaseType::k_EscapeStatus:
        m_qualityManager.setStatus(payload.toUInt32());
        break;
    default:
        if (m_outputItem != nullptr) {
            m_outputItem->newEscape(command, payload, time);
        }
        return;
    }
    // With publish false the new quality or status is only recorded, so a caller can make several
    // changes and have them published together.
    if (publish) {
        m_qualityManager.publish();
    }
}

void TagMonad::onSourceBreak(const AbsTime& time) {
    // The quality loses its value and is published before the cache and the output item learn of
    // the break, so clients hear of the changed quality first.
    m_qualityManager.clearHasValue();
    m_qualityManager.publish();
    m_valueCache->newBreak();
    if (m_outputItem != nullptr) {
        m_outputItem->newBreak(time);
    }
}

bool TagMonad::getOutputEscape(EscapeCommand command, VarData& payload, AbsTime& time) {
    switch (command) {
    case zu::kestro::StreamBaseType::k_EscapeQuality: {
        // The 32-bit form keeps the low half of the composed quality and marks a bad one in the
        // top bit: a low half of 0x10 becomes 0x80000010. A double holds every 32-bit integer
        // exactly, so the conversion loses nothing.
        const std::uint64_t quality = m_qualityManager.composeQuality();
        std::uint32_t low = static_cast<std::uint32_t>(quality);
        if (zu::vor::IsBadQuality(quality, m_qualityManager.getStatus())) {
            low |= 0x80000000u;
        }
        payload = VarData(static_cast<double>(low));
        return true;
    }
    case zu::kestro::StreamBaseType::k_EscapeAttributes: {
        // The value itself is the value limit, and the elements 1 to 3 carry the rest. Readers
        // depend on these positions.
        VarData attributes(static_cast<double>(m_bufferValueLimit));
        attributes.setElement(1, VarData(static_cast<double>(m_bufferSizeLimit)));
        attributes.setElement(2, VarData(m_bufferValueLimit == 1 && m_bufferSizeLimit == 0x7FFFFFFFu));
        attributes.setElement(3, VarData(m_singleWriter));
        payload = attributes;
        return true;
    }
    case zu::kestro::StreamBaseType::k_EscapeQuality64:
        // Stored as a 64-bit integer because a double is exact only up to 53 bits and would lose
        // part of the quality.
        payload.setUInt64(m_qualityManager.composeQuality());
        return true;
    case zu::kestro::StreamBaseType::k_EscapeStatus:
        payload = VarData(static_cast<double>(m_qualityManager.getStatus()));
        return true;
    default:
        // Commands the tag does not answer itself are passed on to the source side; without a
        // source the answer is false and payload is left alone.
        return m_inputItem != nullptr && m_inputItem->getEscape(command, payload, time);
    }
}

bool TagMonad::getClientEscape(EscapeCommand command, VarData& payload, AbsTime& time) {
    return m_outputItem != nullptr && m_outputItem->getEscape(command, payload, time);
}

void TagMonad::writeEscapeToSource(EscapeCommand command, const VarData& payload, const AbsTime& time) {
    if (m_inputItem != nullptr) {
        m_inputItem->newEscape(command, payload, time);
    }
}

void TagMonad::writeBreakToSource(const AbsTime& time) {
    if (m_inputItem != nullptr) {
        m_inputItem->newBreak(time);
    }
}

zu::kestro::ITimeGroup* TagMonad::getSourceTimeGroup() {
    return m_inputItem != nullptr ? m_inputItem->getSourceTimeGroup() : nullptr;
}

void TagMonad::inputItemReleased(IInputDataItem* item) noexcept {
    // The item is already on its way out, so the smart pointer lets go of it without deleting it.
    // Resetting it here would delete the item twice.
    if (m_inputItem.get() == item) {
        (void)m_inputItem.release();
    }
}

void TagMonad::outputItemReleased(IOutputDataItem* item) noexcept {
    // The comparison matters when getDataItem has been called again: an older item that is
    // released must not clear the pointer to the newer one.
    if (m_outputItem == item) {
        m_outputItem = nullptr;
    }
}

void TagMonad::refreshBrowseOptions() {
    // The browser is made late in build, after the input item, so a call before that point finds
    // none and does nothing.
    if (m_itemBrowser != nullptr) {
        m_itemBrowser->setSlaveStreamProperties(
            m_sourceConnection != nullptr ? m_sourceConnection->getSlaveStreamProperties() : 0);
    }
}

// ---- The quality's owner

bool TagMonad::hasNoSource() const {
    // A tag without an input item never reports a missing source, as it needs none. With one, a
    // single stream in either direction or a pending reader is enough to answer false.
    return m_inputItem != nullptr && !m_inputItem->hasReadableStream() && !m_inputItem->hasWritableStream() &&
           !m_readerPending;
}

void TagMonad::publishQuality(std::uint64_t quality) {
    if (m_outputItem != nullptr) {
        VarData payload;
        payload.setUInt64(quality);
        m_outputItem->newEscape(zu::kestro::StreamBaseType::k_EscapeQuality64, payload, AbsTime::min);
    }
}

void TagMonad::publishStatus(std::uint32_t status) {
    // Without an output item nobody is listening and the status is dropped; a later reader can
    // still fetch it through getOutputEscape.
    if (m_outputItem != nullptr) {
        m_outputItem->newEscape(zu::kestro::StreamBaseType::k_EscapeStatus,
                                VarData(static_cast<double>(status)), AbsTime::min);
    }
}

} // namespace tag
} // namespace monads
} // namespace zu
