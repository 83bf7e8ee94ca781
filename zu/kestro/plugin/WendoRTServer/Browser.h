// A client's view of one folder of the engine's namespace: it sets the folder by its path, reads
// the folder back, and takes the folder's entries one at a time.
//
// Listing needs the configuration tree, so the folder change is sent to the message thread and
// the client's thread waits for the answer. The listing goes into a list of its own and replaces
// the browser's list, folder and position in one step only when the folder was listed: another
// thread reading meanwhile sees the old folder and list or the new ones, whole, and a refused
// folder loses nothing.
//
// Threads: SetCurrentFolder, GetCurrentFolder, Next and the counting on the runtime's threads,
// receive on the message thread. The lock (recursive) guards the folder, the list and the
// position; it is never held while waiting for the message thread.
#pragma once

#include "WendoRuntime.h"
#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/SelfSender.h"
#include "zu/kestro/plugin/WendoRTServer/ItemBrowserMixin.h"
#include "zu/kestro/plugin/WendoRTServer/RuntimeObject.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"
#include "zu/vor/WChar.h"
#include "zu/vor/osdep/AtomicInt32.h"
#include "zu/vor/osdep/CriticalSection.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

// The fields of a browse record, by their bit in its field mask.
namespace browsefield {
constexpr std::uint32_t k_Name = 0x1;
constexpr std::uint32_t k_Separator = 0x2;
constexpr std::uint32_t k_Flags = 0x8;
constexpr std::uint32_t k_TypeCode = 0x20;
constexpr std::uint32_t k_AccessRights = 0x40;
constexpr std::uint32_t k_Kind = 0x80;
constexpr std::uint32_t k_FlagsToo = 0x100;
constexpr std::uint32_t k_TypeHigh = 0x2000;
constexpr std::uint32_t k_Value = 0x4000;
} // namespace browsefield

class Browser final : public IWendoBrowser, public message::SelfSender, public ItemBrowserMixin {
public:
    static constexpr const char* k_SourceFile = "zu/kestro/plugin/WendoRTServer/Browser";
    static constexpr std::uint32_t k_AskLine = 124;

    // The path pointer is the caller's, read while it waits.
    using FolderMessage = message::Message<const zu::vor::WChar*, false>;
    using Answer = message::Message<bool, true>;

    // One reference, the creator's. The receiver is not called and not counted.
    explicit Browser(IWendoBrowserReceiver& receiver);
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // ---- IWendoBrowser
    std::int32_t QueryInterface(const IID& iid, void** out) override;
    std::uint32_t AddRef() override;
    // The release that reaches 0 deletes the browser.
    std::uint32_t Release() override;
    // 0 accepted, 0x8ABC0005 refused (also a text that is no URL), 0x80004005 when the message
    // thread cannot be asked or gives no answer.
    std::int32_t SetCurrentFolder(const zu::vor::WChar* path) override;
    std::int32_t GetCurrentFolder(zu::vor::WChar** folder) override;
    // 0 with the next entry, 0x8ABC0005 when none is left.
    std::int32_t Next(std::uint32_t fieldMask, BROWSEITEM* item) override;

    // ---- The message thread's side.
    message::IMessage* receive(const message::IMessage* message) override;

    // Fills the fields of mask into record and adds their bits to its field mask; writes no other
    // byte. The name and the value buffer are the caller's to free (WendoFreeText,
    // WendoFreeBuffer). On an exception nothing allocated is left and the record is unchanged.
    static void convertItem(const BrowseItem& entry, std::uint32_t mask, BROWSEITEM& record);

private:
    template <typename T>
    friend std::uint32_t ReleaseRuntimeObject(T* object, zu::vor::osdep::AtomicInt32& references);

    ~Browser() override;

    IWendoBrowserReceiver& receiver; // not counted
    zu::vor::osdep::AtomicInt32 references{1};
    zu::vor::osdep::CriticalSection lock;
    zu::vor::WideString currentFolder;
    zu::vor::Vector<BrowseItem> items;
    std::uint32_t position = 0;
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
