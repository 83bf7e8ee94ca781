// One tag published to one subscription of the protocol runtime. The point joins the node at its
// path through an on-demand connection and forwards what the node's output writes (values,
// quality and status words, attributes) to its control environment; it carries a client's write
// into the node's request input and answers the client's rights from the path's effective list.
//
// The path is resolved within this computer: ".." never leaves it, nor reaches another process's
// list through a process it names first.
//
// Once destruction has begun the point reports nothing: the runtime has given its handle up.
//
// Threads: the message thread only; the point holds no lock.
#pragma once

#include "IAccessToken.h"
#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>

namespace zu {
namespace kestro {

class IConnect;
class IConnection;

namespace plugin {
class INodeObserverFactory2;

namespace WendoRTServer {

class IControlEnvironment;

// Item-state flag: make the missing tag (in process "System" only).
constexpr std::uint16_t k_ItemStateCreateTag = 0x20;

// Access bits as the protocol carries them.
constexpr std::uint16_t k_AccessBitRead = 1;
constexpr std::uint16_t k_AccessBitWrite = 2;
constexpr std::uint16_t k_AccessBitRight8 = 16;

class ServerPoint : public IDataItem,
                    public ISink,
                    public ITimeWritable<VarData>,
                    public config::NodeObserverRx,
                    public IRequestSource {
public:
    // Reports access and a missing node's quality, then adds itself to the environment. A
    // failure of any step leaves the constructor, having released what it made without a
    // report. factory may be null (no observation).
    ServerPoint(std::intptr_t handle, const zu::vor::WendoURL& subscribed, IControlEnvironment& environment,
                IConnect* connect, INodeObserverFactory2* factory, std::uint16_t flags);

    ServerPoint(const ServerPoint&) = delete;
    ServerPoint& operator=(const ServerPoint&) = delete;

    // ---- IDataItem
    ISink* connectInput(ISource* source) override;
    ISink* connectRequestInput(IRequestSource* requestSource) override;
    ISink* getSink() override;
    ISource* connectOutput(ISink* sink) override;
    ISource* getSource() override;
    IRequestSource* connectRequestOutput(ISink* sink) override;
    IRequestSource* getRequestSource() override;
    void disconnectInput() override;
    void disconnectOutput() override;
    // Nothing: the environment and the thread hop own the point.
    void release() override;
    // Leaves the environment, then releases the connection and the observer.
    ~ServerPoint() override;

    // ---- ISink
    IStream* getWritable() override;
    void onTimeGroupChange(ITimeGroup* group) override;

    // ---- ITimeWritable<VarData>
    void write(const VarData& value, const zu::vor::AbsTime& time) override;
    void writeBreak(const zu::vor::AbsTime& time) override;
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload,
                     const zu::vor::AbsTime& time) override;

    // ---- NodeObserverRx
    void notifyACLChanged() override;

    // ---- IRequestSource: nothing.
    void activate() override;
    void deactivate() override;
    void escape(IRequestSource::EscapeCommand command, const VarData& payload) override;

    // A client's write: into the node's request input, joined first when it is not; dropped
    // when the node offers none.
    void requestWrite(const VarData& value, const zu::vor::AbsTime& time);
    // The protocol's access bits of the token's caller on the path; a null token is the
    // anonymous caller.
    std::uint16_t getAccessRights(const security::AccessTokenPtr& token);
    // A new item state: the connection is told whether it creates the missing node.
    void applyItemState(std::uint16_t flags);

    std::intptr_t getHandle() const noexcept { return handle; }
    const zu::vor::WendoURL& getPath() const noexcept { return path; }

private:
    // Owning holders, so that a failed construction releases what it made.
    struct ConnectionRelease {
        void operator()(IConnection* connection) const noexcept;
    };
    struct ObserverRelease {
        void operator()(config::INodeObserver* observer) const noexcept;
    };
    template <typename T, typename Release>
    class Owned {
    public:
        Owned() noexcept = default;
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        ~Owned() { reset(); }
        void reset(T* fresh = nullptr) noexcept {
            T* old = object;
            object = fresh;
            if (old != nullptr) {
                Release()(old);
            }
        }
        T* get() const noexcept { return object; }
        T* operator->() const noexcept { return object; }
        explicit operator bool() const noexcept { return object != nullptr; }

    private:
        T* object = nullptr;
    };

    bool createFlag(std::uint16_t flags);
    std::uint16_t reportAccess();
    void publishCurrentValue();
    bool readQuality(std::uint64_t& quality);
    void reportAttributes(const VarData& payload);
    void reportNonexistent();
    void dataChange(std::uint32_t mask, const VarData* value, std::uint64_t quality, std::uint32_t status,
                    const zu::vor::AbsTime* time);
    void releaseAll() noexcept;

    std::intptr_t handle;
    IConnect* connect; // not owned
    Owned<IConnection, ConnectionRelease> connection;
    ISource* input = nullptr;
    ISink* requestSink = nullptr;
    ITimeWritable<VarData>* requestWritable = nullptr;
    ITimeReadable<VarData>* readable = nullptr;
    IControlEnvironment& environment;
    zu::vor::WendoURL path;
    Owned<config::INodeObserver, ObserverRelease> observer;
    bool noKnownValue = false;
    bool destroying = false;
    bool rewiring = false;
};

// The local path of a subscribed URL: a machine URL's elements after the machine, any other
// URL's elements, appended to this computer's empty URL so that ".." stays inside it.
zu::vor::WendoURL LocalPointPath(const zu::vor::WendoURL& subscribed);

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
