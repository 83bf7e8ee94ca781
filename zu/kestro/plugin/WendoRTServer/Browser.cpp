/*
 * Lists a folder of this computer's item tree for a remote client and hands out its entries one at
 * a time. SetCurrentFolder sends the path as a message and takes the answer; receive handles that
 * message, asks the item browser for the list and installs it with the folder name and a position
 * of zero. Next converts the entry at the position into the caller's record and moves on. The lock
 * covers the folder name, the list and the position, as these are shared between the message's
 * receiver and the client's calls.
 */
#include "zu/kestro/plugin/WendoRTServer/Browser.h"

#include "zu/kestro/IItemBrowser.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPoint.h"
#include "zu/vor/DLLAlloced.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/CountedWideString.h"
#include "zu/vor/osdep/ScopedLock.h"

#include <memory>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

using message::IMessage;
using message::MessagePtr;
using zu::vor::WendoURL;
using zu::vor::osdep::ScopedLock;

namespace {

// The kind codes of the protocol for the tree's kind numbers 0 to 6.
constexpr std::uint16_t k_KindCodes[] = {0, 7, 4, 8, 18, 5, 2};
// The type codes of an entry without a value, by its stream data type 0 to 4.
constexpr std::uint16_t k_StreamTypeCodes[] = {0, 3, 2, 0x1005, 1};

// Owns what convertItem allocates until the record takes it.
struct TextRelease {
    void operator()(zu::vor::WChar* text) const noexcept { WendoFreeText(text); }
};
struct BufferRelease {
    void operator()(std::uint8_t* buffer) const noexcept { WendoFreeBuffer(buffer); }
};

} // namespace

Browser::Browser(IWendoBrowserReceiver& receiver_) : receiver(receiver_) {
    (void)receiver;
}

Browser::~Browser() = default;

std::int32_t Browser::QueryInterface(const IID& iid, void** out) {
    return QueryRuntimeObject(*static_cast<IWendoBrowser*>(this), iid, out);
}

std::uint32_t Browser::AddRef() {
    return static_cast<std::uint32_t>(references.increment());
}

std::uint32_t Browser::Release() {
    return ReleaseRuntimeObject(this, references);
}

std::int32_t Browser::SetCurrentFolder(const zu::vor::WChar* path) {
    try {
        MessagePtr request(new FolderMessage(0, path));
        MessagePtr answer(surrenderAndSend(request));
        const Answer* accepted = dynamic_cast<const Answer*>(answer.get());
        // A null answer, which receive gives after an unexpected exception, is a failure. A folder
        // that was merely refused comes back as an answer holding false and gives k_NoMoreItems.
        if (accepted == nullptr) {
            return wendo::k_Fail;
        }
        return accepted->payload() ? wendo::k_OK : wendo::k_NoMoreItems;
    } catch (const zu::vor::exception::BoundExceeded&) {
        // The engine queue is full: the client may ask again.
        return wendo::k_Fail;
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, k_AskLine);
        return wendo::k_Fail;
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, k_SourceFile, k_AskLine);
        return wendo::k_Fail;
    }
}

std::int32_t Browser::GetCurrentFolder(zu::vor::WChar** folder) {
    if (folder == nullptr) {
        return wendo::k_Fail;
    }
    try {
        // The text is copied under the lock because receive may swap the string at any moment. The
        // copy belongs to the caller.
        ScopedLock locked(lock);
        *folder = zu::vor::osdep::AllocCountedWideString(currentFolder.c_str());
        return wendo::k_OK;
    } catch (...) {
        *folder = nullptr;
        return wendo::k_Fail;
    }
}

std::int32_t Browser::Next(std::uint32_t fieldMask, BROWSEITEM* item) {
    if (item == nullptr) {
        return wendo::k_Fail;
    }
    try {
        ScopedLock locked(lock);
        // With two entries, the calls at positions 0 and 1 succeed and the next finds 2 >= 2; the
        // record is not touched then.
        if (position >= items.size()) {
            return wendo::k_NoMoreItems;
        }
        const BrowseItem entry(items[position]);
        // convertItem only adds bits for the fields it fills, so bits left from an earlier call
        // must go first.
        item->fieldMask = 0;
        convertItem(entry, fieldMask, *item);
        ++position;
        return wendo::k_OK;
    } catch (...) {
        // Nothing handed out: the same entry comes again.
        return wendo::k_Fail;
    }
}

IMessage* Browser::receive(const IMessage* message) {
    const FolderMessage* request = dynamic_cast<const FolderMessage*>(message);
    if (request == nullptr) {
        return nullptr;
    }
    const zu::vor::WChar* path = request->payload();
    bool accepted = false;
    try {
        WendoURL local;
        bool parsed = false;
        try {
            // A machine path lists this computer's folder whatever machine it names; ".." stays
            // within this computer.
            local = LocalPointPath(WendoURL(path != nullptr ? path : u""));
            // A null path is refused here, whatever the parse above gave.
            parsed = path != nullptr;
        } catch (const zu::vor::exception::SyntaxError&) {
            parsed = false; // refused, as a folder that is not there
        }
        if (parsed && itemBrowser_ != nullptr) {
            // Filled outside the lock and apart from the current list, so a long listing does not
            // hold up Next and a failed one leaves the old folder and position in use.
            zu::vor::Vector<BrowseItem> listed;
            if (itemBrowser_->browseFolder(local, listed) == k_BrowseSuccess) {
                // Made before anything is changed, so a failed allocation leaves the old state
                // whole. After the swaps, the old name and list are destroyed once the lock is
                // released, since locals go in reverse order.
                zu::vor::WideString folder(path);
                ScopedLock locked(lock);
                currentFolder.swap(folder);
                items.swap(listed);
                position = 0;
                accepted = true;
            }
        }
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__);
        return nullptr;
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, __FILE__, __LINE__);
        return nullptr;
    }
    return new Answer(0, accepted);
}

// Fills the requested fields and sets the mask bit of each. Without a value, the k_TypeHigh and
// k_Value bits stay clear, so the reader must check the mask before using those fields; a type
// code is still given, taken from the stream type.
void Browser::convertItem(const BrowseItem& entry, std::uint32_t mask, BROWSEITEM& record) {
    using namespace browsefield;
    const VarData& prototype = entry.prototype;
    const bool hasValue = prototype.getTypeCode() != VarData::k_Null;

    // What may fail comes first, so that a failure leaves the record as it was.
    std::unique_ptr<zu::vor::WChar, TextRelease> name;
    if ((mask & k_Name) != 0) {
        name.reset(zu::vor::osdep::AllocCountedWideString(entry.name.c_str()));
    }
    std::unique_ptr<std::uint8_t, BufferRelease> value;
    std::uint32_t valueSize = 0;
    if (hasValue && (mask & k_Value) != 0) {
        // The same size serves the allocation, the end of the writing range and valueSize in the
        // record, so the three must stay in step.
        valueSize = prototype.getSerializedSize(true);
        value.reset(static_cast<std::uint8_t*>(zu::vor::DLLAlloced::allocate(valueSize)));
        std::uint8_t* pos = value.get();
        prototype.serialize(pos, value.get() + valueSize, valueSize, true);
    }

    if ((mask & k_Kind) != 0) {
        // The check keeps a kind beyond the table from reading past its end. Kind 3 gives code 8.
        if (entry.kind < sizeof k_KindCodes / sizeof k_KindCodes[0]) {
            record.kind = k_KindCodes[entry.kind];
        }
        record.fieldMask |= k_Kind;
    }
    if ((mask & k_Name) != 0) {
        // From here the record owns the text; the holder must let go, or it would free what the
        // client is about to read.
        record.name = name.release();
        record.fieldMask |= k_Name;
    }
    if ((mask & k_Separator) != 0) {
        record.separator = static_cast<std::uint16_t>(entry.separator);
        record.separatorEnd = 0;
        record.fieldMask |= k_Separator;
    }
    // Either bit asks for the flags and both are reported. Bit 1 marks an entry that cannot be
    // expanded and bit 2 a branch, so an expandable branch gives 2 and an entry that is neither
    // gives 1.
    if ((mask & (k_Flags | k_FlagsToo)) != 0) {
        record.flags = static_cast<std::uint16_t>((entry.expandable ? 0u : 1u) | (entry.branch ? 2u : 0u));
        record.fieldMask |= k_Flags | k_FlagsToo;
    }
    if ((mask & k_AccessRights) != 0) {
        // The two rights combine: a sink alone gives 0x22, a source alone 0x11, and an entry with
        // both 0x33.
        std::uint16_t rights = 0;
        if ((entry.access & BrowseItem::k_AccessSink) != 0) {
            rights |= 0x22;
        }
        if ((entry.access & BrowseItem::k_AccessSource) != 0) {
            rights |= 0x11;
        }
        record.accessRights = rights;
        record.fieldMask |= k_AccessRights;
    }
    if (hasValue) {
        if ((mask & k_TypeCode) != 0) {
            record.typeCode = static_cast<std::uint16_t>(prototype.getTypeCode());
            record.fieldMask |= k_TypeCode;
        }
        if ((mask & k_TypeHigh) != 0) {
            // The upper 16 bits of the type word: 0x00030005 gives 3.
            record.typeHigh = static_cast<std::uint16_t>(prototype.getTypeWord() >> 16);
            record.fieldMask |= k_TypeHigh;
        }
        if ((mask & k_Value) != 0) {
            record.valueSize = valueSize;
            // Ownership moves to the record only now, after all allocations have succeeded.
            record.value = value.release();
            record.fieldMask |= k_Value;
        }
    } else if ((mask & k_TypeCode) != 0) {
        // As an unsigned number, a negative type would become very large, so one comparison guards
        // both ends of the table. Stream type 3 gives 0x1005.
        const std::uint32_t stream = static_cast<std::uint32_t>(entry.dataType);
        if (stream < sizeof k_StreamTypeCodes / sizeof k_StreamTypeCodes[0]) {
            record.typeCode = k_StreamTypeCodes[stream];
        }
        record.fieldMask |= k_TypeCode;
    }
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
