/*
 * Describes a tag to browsing peers as a single item. The constructor runs load, which boils the
 * attributes down to a few members, and getItem builds the item anew from them on each call, so a
 * later load, setPrototype or setSlaveStreamProperties shows up in the next answer. An item handed
 * out earlier is not updated.
 */
#include "zu/monads/tag/ItemBrowser.h"

#include "zu/monads/tag/TagAttributeDictionary.h"
#include "zu/monads/tag/TagDataType.h"

namespace zu {
namespace monads {
namespace tag {

namespace {

using zu::kestro::BrowseItem;

constexpr std::uint32_t k_InputOnlyAccess = 0;
constexpr std::uint32_t k_OutputOnlyAccess = 1;
constexpr std::uint32_t k_InputOutputAccess = 2;
// The stream flag of a source connection that asks for its values to be passed on unread.
constexpr std::uint32_t k_PassedOnStreamFlag = 64;

VarData Prototype(const VarData& attributes, std::uint32_t version) {
    return getAttribute(attributes, attributeKey(k_PrototypeAttribute), version);
}

} // namespace

ItemBrowser::ItemBrowser(const VarData& attributes) {
    load(attributes);
}

ItemBrowser::~ItemBrowser() = default;

void ItemBrowser::load(const VarData& attributes) {
    const std::uint32_t version = attributeSetVersion(attributes);
    VarData prototype = Prototype(attributes, version);
    const std::uint32_t dataType = dataTypeOfPrototype(prototype);
    bool isMemory = true;
    // Starts from the current member, so a memory tag keeps the earlier access type; getItem
    // ignores it while m_isMemory is set.
    std::uint32_t accessType = m_accessType;
    const VarData sourceType = getAttribute(attributes, attributeKey(k_SourceTypeAttribute), version);
    // A missing SourceType counts as memory, just like the explicit memory code.
    if (sourceType.getTypeCode() != VarData::k_Null && !isEnumerationCode(sourceType, k_MemoryCode)) {
        isMemory = false;
        const VarData access = getAttribute(attributes, attributeKey(k_AccessTypeAttribute), version);
        if (isEnumerationCode(access, k_InputOnlyCode)) {
            accessType = k_InputOnlyAccess;
        } else if (isEnumerationCode(access, k_OutputOnlyCode)) {
            accessType = k_OutputOnlyAccess;
        } else {
            // Also the result for an AccessType that is missing or has an unknown code.
            accessType = k_InputOutputAccess;
        }
    }
    // Members change only after every attribute has been read, so attributes that throw during a
    // reload leave the previous state whole.
    m_isMemory = isMemory;
    m_dataType = dataType;
    m_accessType = accessType;
    m_prototype.swap(prototype);
}

void ItemBrowser::setPrototype(const VarData& attributes) {
    m_prototype = Prototype(attributes, attributeSetVersion(attributes));
}

std::uint32_t ItemBrowser::browseFolder(const zu::vor::WendoURL& url, zu::vor::Vector<BrowseItem>& items) {
    items.clear();
    return url.getElementCount() == 0 ? zu::kestro::k_BrowseSuccess : zu::kestro::k_BrowseNotFound;
}

std::uint32_t ItemBrowser::getItem(const zu::vor::WendoURL& url, BrowseItem& item) {
    if (url.getElementCount() != 0) {
        return zu::kestro::k_BrowseNotFound;
    }
    const std::uint32_t timed = BrowseItem::k_AccessTimed;
    // Both directions plus timed is the default, 7. An Output Only source tag drops the source bit
    // and gets 5, an Input Only one drops the sink bit and gets 6.
    std::uint32_t access = BrowseItem::k_AccessSink | BrowseItem::k_AccessSource | timed;
    if (!m_isMemory && m_accessType == k_OutputOnlyAccess) {
        access = BrowseItem::k_AccessSink | timed;
    } else if (!m_isMemory && m_accessType == k_InputOnlyAccess) {
        access = BrowseItem::k_AccessSource | timed;
    }
    BrowseItem made;
    made.url = url;
    made.access = access;
    made.dataType = static_cast<zu::kestro::StreamDataType>(streamTypeOfDataType(m_dataType));
    made.prototype = m_prototype;
    made.options = (m_slaveStreamProperties & k_PassedOnStreamFlag) != 0 ? BrowseItem::k_OptionPassedOn : 0;
    made.expandable = false;
    made.branch = false;
    made.kind = BrowseItem::k_KindDataItem;
    made.separator = u'.';
    made.description = zu::vor::WideString(u"The tag value");
    // Assigned in one step at the end, so the caller's item is not left half filled if building it
    // throws.
    item = made;
    return zu::kestro::k_BrowseSuccess;
}

void ItemBrowser::release() {
    delete this;
}

} // namespace tag
} // namespace monads
} // namespace zu
