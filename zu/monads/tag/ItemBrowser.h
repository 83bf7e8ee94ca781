// The browser of a tag's one item, the tag value at the tag's own path (the empty URL below the
// tag). A running tag owns one and forwards its browse calls to it; the tag class hands out one
// built from attributes alone (getOfflineBrowser), which the caller ends with release().
//
// The item says what the tag offers its peers: a memory tag takes and gives timed values; a tag
// with a source by its AccessType, seen from the peers: Output Only takes values but gives none
// (access 5), Input Only gives but takes none (6). Only SourceType decides whether a tag is a
// memory tag here, not its source URL. Attributes that are no dictionary throw the value
// library's TypeErrorException from the constructor and load.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/IOfflineItemBrowser.h"

#include "wendo/qystatic/VarData.h"

#include <cstdint>

namespace zu {
namespace monads {
namespace tag {

class ItemBrowser : public zu::kestro::IOfflineItemBrowser {
public:
    // Loads attributes (load); no stream flags yet.
    explicit ItemBrowser(const VarData& attributes);

    // The data type, kind and access type from attributes, and the prototype.
    void load(const VarData& attributes);
    // Re-reads only the prototype (a live edit keeps the tag's data type).
    void setPrototype(const VarData& attributes);
    // The Prototype's value; null when the attributes have none. The tag's VarData items read it.
    VarData& getPrototype() noexcept { return m_prototype; }
    // The stream flags of the running tag's source connection; bit 64 makes the item's option
    // word 8 (passed on unread).
    void setSlaveStreamProperties(std::uint32_t flags) noexcept { m_slaveStreamProperties = flags; }

    // Empties items: the tag's own folder holds nothing. k_BrowseSuccess at the tag's own path,
    // else k_BrowseNotFound.
    std::uint32_t browseFolder(const zu::vor::WendoURL& url,
                               zu::vor::Vector<zu::kestro::BrowseItem>& items) override;
    // The tag value's item at the tag's own path (k_BrowseSuccess); k_BrowseNotFound, item
    // untouched, at any other.
    std::uint32_t getItem(const zu::vor::WendoURL& url, zu::kestro::BrowseItem& item) override;
    void release() override;

protected:
    ~ItemBrowser() override;

private:
    bool m_isMemory = true;
    std::uint32_t m_dataType = 0;
    std::uint32_t m_accessType = 2; // 0 input only, 1 output only, 2 both; only with a source
    std::uint32_t m_slaveStreamProperties = 0;
    VarData m_prototype;
};

} // namespace tag
} // namespace monads
} // namespace zu
