// A tag: the one monad kind of the built-in library. It owns everything that turns a source
// value into a published value: its input item (facing the source; only a source tag has one),
// the output item it hands the host (facing readers and writers; the host owns and releases it),
// the value cache, the deadbands, the scaler, the quality manager and its item browser.
//
// A source tag (source type QRX or CE with a non-empty source URL) connects its source through
// the configuration tree's connection service: up front, once, at construction, or on demand,
// one side at a time as readers and writers come and go on the output item. The output item only
// reports them; the tag posts itself a message (ConnectionSelfPoster.h) and changes the source
// connection when it is delivered. busy and reentered are set around the tag's own connects and
// disconnects, so the notifications those cause post nothing; all three flags are cleared by
// scope guards, so an exception leaves none set.
//
// Every other tag is a memory tag: no input item, no connection, and its last value is its
// saved state (unless it came from InitialValue).
//
// Threads: the message thread only: construction and the IMonad calls from the configuration
// tree, the item calls from the wiring, and the connection messages from the engine queue.
#pragma once

#include "zu/kestro/IConnection.h"
#include "zu/kestro/monad/IMonadRx.h"
#include "zu/kestro/monad/MonadBase.h"
#include "zu/monads/tag/ConnectionSelfPoster.h"
#include "zu/monads/tag/IDeadband.h"
#include "zu/monads/tag/IInputDataItem.h"
#include "zu/monads/tag/IOutputDataItem.h"
#include "zu/monads/tag/IQualityOwner.h"
#include "zu/monads/tag/IValueCache.h"
#include "zu/monads/tag/ItemBrowser.h"
#include "zu/monads/tag/ScalerBase.h"
#include "zu/monads/tag/WendoQualityManager.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/WendoURL.h"

#include "wendo/qystatic/VarData.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace kestro {
class ITimeGroup;
} // namespace kestro

namespace monads {
namespace tag {

class TagMonadClass;

class TagMonad : public zu::kestro::monad::MonadBase, private IQualityOwner {
public:
    using EscapeCommand = zu::kestro::StreamBaseType::EscapeCommand;

    static constexpr const char* k_SourceFile = "zu/monads/tag/TagMonad";
    // The connection flags of a source connection: input, output, both timed, loop guards at
    // both ends, no change filters.
    static constexpr std::uint32_t k_SourceConnectionFlags = 399;
    // The client plug-in that serves sources of type CE.
    static constexpr std::uint32_t k_CESourcePlugInID = 500;
    // accessType.
    static constexpr std::uint32_t k_AccessInputOnly = 0;
    static constexpr std::uint32_t k_AccessOutputOnly = 1;
    static constexpr std::uint32_t k_AccessInputOutput = 2;

    // Builds the tag from its attributes (any version); state is the saved state (null for
    // none). A source URL that is not a URL throws the grammar's SyntaxError; whatever throws
    // leaves nothing behind: the source connection is disconnected and released, then the input
    // item, then the rest.
    TagMonad(TagMonadClass* monadClass, const VarData& attributes, zu::kestro::monad::IMonadRx* monadRx,
             const VarData& state);
    TagMonad(const TagMonad&) = delete;
    TagMonad& operator=(const TagMonad&) = delete;

    // ---- IMonad
    std::uint32_t browseFolder(const zu::vor::WendoURL& url,
                               zu::vor::Vector<zu::kestro::BrowseItem>& items) override;
    std::uint32_t getItem(const zu::vor::WendoURL& url, zu::kestro::BrowseItem& item) override;
    // A new output item for the tag's own path (the empty URL), which becomes the tag's output
    // item; null for a URL with elements. The caller releases the item.
    zu::kestro::IDataItem* getDataItem(const zu::kestro::BrowseItem& item) override;
    // A memory tag whose value did not come from InitialValue: true with its cached value.
    bool getState(VarData& state) override;
    bool getChangedState(VarData& state) override;
    // False, nothing changed, when the attributes change the tag's shape (data type, source,
    // access, scan, buffering, single writer). Otherwise the deadbands, scaler and browser's
    // prototype are replaced, the connection mode follows the new attributes, and true.
    bool attemptLiveEdit(const VarData& attributes) override;
    void release() override;

    // ---- What the data items ask of the tag.
    void onSourceEscape(EscapeCommand command, const VarData& payload, const zu::vor::AbsTime& time,
                        bool publish);
    void onSourceBreak(const zu::vor::AbsTime& time);
    bool getOutputEscape(EscapeCommand command, VarData& payload, zu::vor::AbsTime& time);
    bool getClientEscape(EscapeCommand command, VarData& payload, zu::vor::AbsTime& time);
    void writeEscapeToSource(EscapeCommand command, const VarData& payload, const zu::vor::AbsTime& time);
    void writeBreakToSource(const zu::vor::AbsTime& time);
    zu::kestro::ITimeGroup* getSourceTimeGroup();
    // The item forgets itself: the tag drops its pointer when item is the one it holds.
    void inputItemReleased(IInputDataItem* item) noexcept;
    void outputItemReleased(IOutputDataItem* item) noexcept;
    bool isConnectedUpFront() const noexcept { return m_connectUpFront; }
    void refreshBrowseOptions();
    void notifyReaderConnected();
    void notifyWriterConnected(bool request);
    void notifyReaderDisconnected();
    void notifyWriterDisconnected();

    // ---- The connection messages' handlers (ConnectionSelfPoster).
    void connectSourceForReading();
    void connectSourceForWriting(bool request);
    void disconnectSourceReading();
    void disconnectSourceWriting();

    // ---- The parts the value road reads.
    bool isOnScan() const noexcept { return m_onScan; }
    ScalerBase* getScaler() const noexcept { return m_scaler.get(); }
    IDeadband* getHardwareDeadband() const noexcept { return m_hardwareDeadband.get(); }
    IDeadband* getClientDeadband() const noexcept { return m_clientDeadband.get(); }
    IValueCache* getValueCache() const noexcept { return m_valueCache.get(); }
    WendoQualityManager& getQualityManager() noexcept { return m_qualityManager; }
    ItemBrowser* getItemBrowser() const noexcept { return m_itemBrowser.get(); }
    IInputDataItem* getInputItem() const noexcept { return m_inputItem.get(); }
    IOutputDataItem* getOutputItem() const noexcept { return m_outputItem; }
    zu::kestro::IConnection* getSourceConnection() const noexcept { return m_sourceConnection.get(); }
    TagMonadClass* getMonadClass() const noexcept { return m_monadClass; }
    std::uint32_t getDataType() const noexcept { return m_dataType; }
    std::uint32_t getAccessType() const noexcept { return m_accessType; }
    std::uint32_t getSourceType() const noexcept { return m_sourceType; }
    const zu::vor::WendoURL& getSourceURL() const noexcept { return m_sourceUrl; }
    bool isReaderPending() const noexcept { return m_readerPending; }

    // ---- IQualityOwner: true for a tag with an input item that has no stream on either side
    // while no reader connection is pending.
    bool hasNoSource() const override;
    void publishQuality(std::uint64_t quality) override;
    void publishStatus(std::uint32_t status) override;

protected:
    // Disconnects both sides of the source connection, releases it, then the input item.
    ~TagMonad() override;

private:
    struct Releaser {
        template <typename T>
        void operator()(T* object) const {
            object->release();
        }
    };
    template <typename T>
    using Held = std::unique_ptr<T, Releaser>;

    void build(const VarData& attributes, const VarData& state);
    void applyInitialValue(VarData value);
    void makeSourceConnection();
    bool canEditLive(const VarData& attributes, std::uint32_t version) const;
    // Disconnects and releases the connection, then releases the input item; reports what
    // throws.
    void endSource() noexcept;

    WendoQualityManager m_qualityManager;
    Held<IInputDataItem> m_inputItem;
    std::unique_ptr<IValueCache> m_valueCache;
    IOutputDataItem* m_outputItem = nullptr;
    zu::kestro::monad::IMonadRx* m_monadRx;
    TagMonadClass* m_monadClass;
    std::unique_ptr<IDeadband> m_hardwareDeadband;
    std::unique_ptr<IDeadband> m_clientDeadband;
    std::unique_ptr<ScalerBase> m_scaler;
    Held<zu::kestro::IConnection> m_sourceConnection;
    std::uint32_t m_accessType = k_AccessInputOutput;
    Held<ItemBrowser> m_itemBrowser;
    std::uint32_t m_bufferValueLimit = 1;
    std::uint32_t m_bufferSizeLimit = 0xFFFFFFFFu;
    std::uint32_t m_sourceType;
    zu::vor::WendoURL m_sourceUrl;
    ConnectionSelfPoster m_connectionPoster;
    bool m_onScan = true;
    bool m_singleWriter = false;
    bool m_connectUpFront = false;
    bool m_busy = false;
    bool m_reentered = false;
    bool m_readerPending = false;
    bool m_noSave = false;
    std::uint32_t m_dataType = 0;
};

} // namespace tag
} // namespace monads
} // namespace zu
