/*
 * Carries one node's data to one subscription, and a client's writes back to the node. The
 * constructor joins the node; the connect callbacks keep pointers to its readable and request
 * streams, and the disconnect callbacks clear them. In between, write and writeEscape turn what
 * the node writes into reports, sent to the environment under the point's handle. Two shared flags
 * hold reports back: rewiring silences joins and leaves during a splice, and destroying silences
 * every report once release has begun.
 */
#include "zu/kestro/plugin/WendoRTServer/ServerPoint.h"

#include "zu/kestro/IConnect.h"
#include "zu/kestro/IConnection.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/plugin/INodeObserverFactory.h"
#include "zu/kestro/plugin/WendoRTServer/AnonymousAccessToken.h"
#include "zu/kestro/plugin/WendoRTServer/IControlEnvironment.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/security/ACL.h"
#include "zu/vor/ExceptionReport.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

using zu::vor::AbsTime;
using zu::vor::WendoURL;

namespace {

// The point's stream: VarData both ways, timed, input and output.
constexpr std::uint32_t k_PointStreamFlags = 15;
// A node's connection flags: it takes input, it gives output.
constexpr std::uint32_t k_NodeTakesInput = 1;
constexpr std::uint32_t k_NodeGivesOutput = 2;

constexpr std::uint64_t k_QualityNonexistent = 0x20;
constexpr std::uint64_t k_QualityNoKnownValue = 0x40;
constexpr std::uint32_t k_DetailsAccess = 0x4;
constexpr std::uint32_t k_DetailsLimits = 0xE00;
constexpr std::uint32_t k_DetailsFourth = 0x1000;
constexpr std::uint32_t k_NoLimit = 0xFFFFFFFFu;

constexpr std::uint32_t k_RightRead = 1;
constexpr std::uint32_t k_RightWrite = 2;
constexpr std::uint32_t k_Right8 = 8;

bool IsGranted(const security::AccessRights& rights, std::uint32_t right) noexcept {
    return rights.query(right) == security::AccessRights::Granted;
}

} // namespace

// A machine URL with the elements Host, System, Tag loses Host and gives System, Tag. The element
// count is tested because begin() + 1 on an empty machine URL would pass the end.
WendoURL LocalPointPath(const WendoURL& subscribed) {
    WendoURL below;
    const bool machine = subscribed.getKind() == WendoURL::k_MachineURL && subscribed.getElementCount() != 0;
    below.assign(subscribed.begin() + (machine ? 1 : 0), subscribed.end(), WendoURL::k_RelativePath);
    WendoURL local;
    local.setKind(WendoURL::k_LocalMachineURL);
    local.append(below, u'\\');
    return local;
}

void ServerPoint::ConnectionRelease::operator()(IConnection* c) const noexcept {
    c->release();
}

void ServerPoint::ObserverRelease::operator()(config::INodeObserver* o) const noexcept {
    o->release();
}

ServerPoint::ServerPoint(std::intptr_t handle_, const WendoURL& subscribed, IControlEnvironment& environment_,
                         IConnect* connect_, INodeObserverFactory2* factory, std::uint16_t flags)
    : handle(handle_), connect(connect_), environment(environment_), path(LocalPointPath(subscribed)) {
    try {
        if (factory != nullptr) {
            observer.reset(factory->newNodeObserver2(path, *this));
        }
        const bool creates = createFlag(flags);
        connection.reset(connect->newConnection(this, k_StreamVarData, k_PointStreamFlags, path,
                                                WendoURL(u"\\\\"), creates));
        // When the input join is refused, the node's flags decide. Access 0 is reported as
        // nonexistent (quality 0x20); a node that can only be written (access 2) gets quality 0; a
        // readable node gets the access report alone.
        if (!connection->connectInput()) {
            const std::uint16_t access = reportAccess();
            if (access == 0) {
                reportNonexistent();
            } else if (access == k_AccessBitWrite) {
                dataChange(k_DataQuality, nullptr, 0, 0, nullptr);
            }
        }
        environment.addPoint(*this);
    } catch (...) {
        // The destructor does not run for a point whose constructor throws. Left to the holders'
        // own destructors, the connection would go with destroying still false, and its callbacks
        // would report.
        releaseAll();
        throw;
    }
}

ServerPoint::~ServerPoint() {
    // Set before the environment is told, so that nothing more is reported under this handle. A
    // failure of removePoint is swallowed, and the releases below still take place.
    destroying = true;
    try {
        environment.removePoint(*this);
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__);
    }
    releaseAll();
}

void ServerPoint::releaseAll() noexcept {
    // Silent from here on: the connection's release calls back both disconnects.
    destroying = true;
    try {
        connection.reset();
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__);
    }
    try {
        observer.reset();
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__);
    }
}

// Tells whether a missing node may be created: flag 0x20 is set, the path starts with the project
// process in any letter case, and the anonymous caller holds the write right. Flags 0x21 pass the
// first test; 0x01 ends there.
bool ServerPoint::createFlag(std::uint16_t flags) {
    if ((flags & k_ItemStateCreateTag) == 0 || path.getElementCount() == 0 ||
        !path[0].getName().equalsNoCase(zu::kestro::k_ProjectProcessName)) {
        return false;
    }
    // No token reaches a subscription: a tag is made only where anybody may write.
    const security::ACL acl = connect->getEffectiveACL(path);
    return IsGranted(acl.getAccessRights(AnonymousAccessToken(), 0xFFFFFFFFu), k_RightWrite);
}

void ServerPoint::dataChange(std::uint32_t mask, const VarData* value, std::uint64_t quality,
                             std::uint32_t status, const AbsTime* time) {
    if (!destroying) {
        environment.onDataChange(handle, mask, value, quality, status, time);
    }
}

void ServerPoint::reportNonexistent() {
    dataChange(k_DataQuality, nullptr, k_QualityNonexistent, 0, nullptr);
}

// The two sides number the directions differently: node flag 1 (takes input) becomes access bit 2,
// and node flag 2 (gives output) becomes bit 1. Without a held connection the flags count as 0,
// which reports no access at all.
std::uint16_t ServerPoint::reportAccess() {
    if (destroying) {
        return 0;
    }
    const std::uint32_t flags = connection ? connection->getSlaveStreamProperties() : 0;
    std::uint16_t access = 0;
    if ((flags & k_NodeGivesOutput) != 0) {
        access |= k_AccessBitRead;
    }
    if ((flags & k_NodeTakesInput) != 0) {
        access |= k_AccessBitWrite;
    }
    ITEMDETAILS details{};
    details.fieldMask = k_DetailsAccess;
    details.accessBits = access;
    environment.onAttributeChange(handle, details);
    return access;
}

ISink* ServerPoint::connectInput(ISource* source) {
    input = source;
    // The cast gives null when the source has no timed VarData stream; reads are then skipped,
    // while input still records the join.
    readable = source != nullptr ? dynamic_cast<ITimeReadable<VarData>*>(source->getReadable()) : nullptr;
    if (!rewiring) {
        reportAccess();
        publishCurrentValue();
    }
    return this;
}

ISink* ServerPoint::connectRequestInput(IRequestSource*) {
    return nullptr;
}

ISink* ServerPoint::getSink() {
    return this;
}

ISource* ServerPoint::connectOutput(ISink*) {
    return nullptr;
}

ISource* ServerPoint::getSource() {
    return nullptr;
}

IRequestSource* ServerPoint::connectRequestOutput(ISink* sink) {
    requestSink = sink;
    requestWritable = sink != nullptr ? dynamic_cast<ITimeWritable<VarData>*>(sink->getWritable()) : nullptr;
    if (!rewiring) {
        reportAccess();
    }
    return this;
}

IRequestSource* ServerPoint::getRequestSource() {
    return this;
}

// A leave during a re-wiring is part of the splice: like the join after it, it reports nothing.
void ServerPoint::disconnectInput() {
    readable = nullptr;
    input = nullptr;
    if (rewiring) {
        return;
    }
    reportAccess();
    // The node counts as gone only when the request side has left too, so the later of the two
    // disconnects reports it.
    if (requestSink == nullptr && requestWritable == nullptr) {
        reportNonexistent();
    }
}

void ServerPoint::disconnectOutput() {
    requestWritable = nullptr;
    requestSink = nullptr;
    if (rewiring) {
        return;
    }
    reportAccess();
    if (input == nullptr && readable == nullptr) {
        reportNonexistent();
    }
}

void ServerPoint::release() {}

IStream* ServerPoint::getWritable() {
    return static_cast<ITimeWritable<VarData>*>(this);
}

void ServerPoint::onTimeGroupChange(ITimeGroup*) {}

// Sends the node's present state in one report. Value and time enter the mask only when the read
// succeeds; quality and status always go, as 0 where the node gives none. Attributes follow in a
// separate report.
void ServerPoint::publishCurrentValue() {
    VarData value;
    AbsTime time = AbsTime::min;
    std::uint32_t mask = k_DataQuality | k_DataStatus;
    if (readable != nullptr && readable->read(value, time)) {
        mask = k_DataValue | k_DataQuality | k_DataTime | k_DataStatus;
    }
    std::uint32_t status = 0;
    VarData payload;
    AbsTime escapeTime = AbsTime::min;
    if (readable != nullptr && readable->readEscape(StreamBaseType::k_EscapeStatus, payload, escapeTime)) {
        status = payload.toUInt32();
    }
    std::uint64_t quality = 0;
    if (!readQuality(quality)) {
        quality = 0;
    }
    dataChange(mask, &value, quality, status, &time);
    VarData attributes;
    if (readable != nullptr &&
        readable->readEscape(StreamBaseType::k_EscapeAttributes, attributes, escapeTime)) {
        reportAttributes(attributes);
    }
}

// Prefers the 64-bit quality to the 32-bit word. On false, quality and noKnownValue stay as they
// were; on success noKnownValue follows bit 0x40, which decides whether write reads the quality
// again.
bool ServerPoint::readQuality(std::uint64_t& quality) {
    if (readable == nullptr) {
        return false;
    }
    VarData payload;
    AbsTime time = AbsTime::min;
    if (readable->readEscape(StreamBaseType::k_EscapeQuality64, payload, time)) {
        quality = payload.getUInt64Value();
    } else if (readable->readEscape(StreamBaseType::k_EscapeQuality, payload, time)) {
        quality = payload.toUInt32();
    } else {
        return false;
    }
    noKnownValue = (quality & k_QualityNoKnownValue) != 0;
    return true;
}

void ServerPoint::write(const VarData& value, const AbsTime& time) {
    std::uint32_t mask = k_DataValue | k_DataTime;
    std::uint64_t quality = 0;
    // A new value would contradict a last quality that said none was known, so the quality is read
    // again and sent along. Once the bit clears, writes skip this read.
    if (noKnownValue && readQuality(quality)) {
        mask |= k_DataQuality;
    }
    dataChange(mask, &value, quality, 0, &time);
}

void ServerPoint::writeBreak(const AbsTime&) {}

void ServerPoint::writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload, const AbsTime&) {
    switch (command) {
    case StreamBaseType::k_EscapeQuality: {
        const std::uint64_t quality = payload.toUInt32();
        noKnownValue = (quality & k_QualityNoKnownValue) != 0;
        dataChange(k_DataQuality, nullptr, quality, 0, nullptr);
        break;
    }
    case StreamBaseType::k_EscapeAttributes:
        reportAttributes(payload);
        break;
    case StreamBaseType::k_EscapeQuality64: {
        const std::uint64_t quality = payload.getUInt64Value();
        noKnownValue = (quality & k_QualityNoKnownValue) != 0;
        dataChange(k_DataQuality, nullptr, quality, 0, nullptr);
        break;
    }
    case StreamBaseType::k_EscapeStatus:
        dataChange(k_DataStatus, nullptr, 0, payload.toUInt32(), nullptr);
        break;
    // While this is true, the connect and disconnect callbacks update their pointers without
    // reporting, so the client does not see the tag vanish and return. Values still go through.
    case StreamBaseType::k_EscapeRewiring:
        rewiring = payload.toBool();
        break;
    default:
        break;
    }
}

// Ignores a payload that is no sequence of at least three elements. When just one limit is set,
// the other is marked absent: (0, 100) becomes (0xFFFFFFFF, 100) and (5, 0) becomes (5,
// 0xFFFFFFFF), while (5, 100) and (0, 0) pass unchanged. The fourth flag enters the mask only when
// the payload has it.
void ServerPoint::reportAttributes(const VarData& payload) {
    if (payload.getTypeCode() != VarData::k_Sequence || payload.getSize() <= 2) {
        return;
    }
    ITEMDETAILS details{};
    details.fieldMask = k_DetailsLimits;
    const std::uint32_t e0 = payload.getElement(0).toUInt32();
    const std::uint32_t e1 = payload.getElement(1).toUInt32();
    details.firstLimit = e0;
    details.secondLimit = e1;
    if (e0 < 2 && e1 != 0 && e1 != k_NoLimit) {
        details.firstLimit = k_NoLimit;
    } else if (e0 >= 2 && (e1 == 0 || e1 == k_NoLimit)) {
        details.secondLimit = k_NoLimit;
    }
    details.thirdFlag = payload.getElement(2).toBool() ? 1 : 0;
    if (payload.getSize() > 3) {
        details.fieldMask |= k_DetailsFourth;
        details.fourthFlag = payload.getElement(3).toBool() ? 1 : 0;
    }
    if (!destroying) {
        environment.onAttributeChange(handle, details);
    }
}

void ServerPoint::notifyACLChanged() {
    if (!destroying) {
        environment.onAccessChange(handle);
    }
}

void ServerPoint::activate() {}

void ServerPoint::deactivate() {}

void ServerPoint::escape(IRequestSource::EscapeCommand, const VarData&) {}

void ServerPoint::requestWrite(const VarData& value, const AbsTime& time) {
    // The connectRequestOutput callback above is what sets requestWritable, hence the second test
    // after this call.
    if (requestWritable == nullptr) {
        connection->connectRequestOutput();
    }
    if (requestWritable != nullptr) {
        requestWritable->write(value, time);
    }
}

// The effective list is asked for on each call and not kept here. Right 8 travels as bit 16, so
// read and right 8 together give 1 | 16 = 17.
std::uint16_t ServerPoint::getAccessRights(const security::AccessTokenPtr& token) {
    const security::ACL acl = connect->getEffectiveACL(path);
    const security::AccessRights rights = acl.getAccessRights(TokenOrAnonymous(token), 0xFFFFFFFFu);
    std::uint16_t bits = 0;
    if (IsGranted(rights, k_RightRead)) {
        bits |= k_AccessBitRead;
    }
    if (IsGranted(rights, k_RightWrite)) {
        bits |= k_AccessBitWrite;
    }
    if (IsGranted(rights, k_Right8)) {
        bits |= k_AccessBitRight8;
    }
    return bits;
}

void ServerPoint::applyItemState(std::uint16_t flags) {
    connection->createTag(createFlag(flags));
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
