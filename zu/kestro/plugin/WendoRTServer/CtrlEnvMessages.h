// The thread hop: the protocol runtime calls the control environments on its own threads, while
// points, the tree and the wiring live on the engine's message thread. Each call becomes a
// message on the engine's main queue: a create or an access check is sent and the runtime's
// thread waits for the answer; a delete, an item state, a client's write and a flush are posted.
//
// Threads: the calling side on any thread (each sender and poster serialises its own hand-over;
// a send keeps its lock while it waits, so concurrent creates, and concurrent checks, go one
// after the other); every receive on the message thread, one message at a time. No failure of a
// handler reaches the queue: a sender's handler then answers nothing, a poster's drops the work.
#pragma once

#include "IAccessToken.h"
#include "WendoRuntime.h"
#include "wendo/qystatic/VarData.h"
#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/SelfPoster.h"
#include "zu/kestro/message/SelfSender.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/WChar.h"

#include <cstdint>

namespace zu {
namespace kestro {

class IConnect;

namespace plugin {
class INodeObserverFactory2;

namespace WendoRTServer {

class IControlEnvironment;
class PlugInManager;
class ServerPoint;

// Item-state record: its mask bit that makes the flags valid.
constexpr std::uint32_t k_ItemStateFlagsValid = 1;

// The flags of a record, 0 without one or when its mask does not make them valid.
std::uint16_t ItemStateFlags(const ITEMSTATE* state) noexcept;

// The point a message names: found again through its environment when the message is handled,
// so a handle whose point has gone (the environment left the runtime meanwhile) reaches nothing.
struct PointOfEnvironment {
    IControlEnvironment* environment;
    std::intptr_t serverHandle;
};
using PointMessage = message::Message<PointOfEnvironment, true>;
using CreatedPointMessage = message::Message<ServerPoint*, true>;

class CreateServerPointSender : public message::SelfSender {
public:
    struct MessageData {
        const zu::vor::WChar* url; // the caller's text, valid while it waits
        std::intptr_t clientHandle;
        IControlEnvironment* environment;
        std::uint16_t flags;
    };
    using Request = message::Message<MessageData, true>;
    using Answer = CreatedPointMessage;

    // Throws what the base's registration with the main queue throws.
    CreateServerPointSender(IConnect* connect, INodeObserverFactory2* factory)
        : connect(connect), factory(factory) {}
    ~CreateServerPointSender() override = default;
    message::IMessage* receive(const message::IMessage* message) override;

private:
    IConnect* connect;              // not owned
    INodeObserverFactory2* factory; // not owned
};

class DeleteServerPointPoster : public message::SelfPoster {
public:
    ~DeleteServerPointPoster() override = default;
    message::IMessage* receive(const message::IMessage* message) override;
};

class FlushPoster : public message::SelfPoster {
public:
    // Throws what the base's registration with the main queue throws.
    explicit FlushPoster(PlugInManager* owner) : owner(owner) {}
    ~FlushPoster() override = default;
    message::IMessage* receive(const message::IMessage* message) override;

private:
    PlugInManager* owner; // not owned
};

class RequestDataChangePoster : public message::SelfPoster {
public:
    struct MessageData {
        IControlEnvironment* environment;
        std::intptr_t serverHandle;
        VarData value;
        zu::vor::AbsTime time;
        security::AccessTokenPtr token; // null when the request came without one
    };
    using Request = message::Message<MessageData, false>;

    ~RequestDataChangePoster() override = default;
    message::IMessage* receive(const message::IMessage* message) override;
};

class CheckAccessRightsSender : public message::SelfSender {
public:
    struct MessageData {
        IControlEnvironment* environment;
        std::intptr_t serverHandle;
        security::AccessTokenPtr token;
    };
    using Request = message::Message<MessageData, true>;
    using Answer = message::Message<std::uint16_t, true>;

    ~CheckAccessRightsSender() override = default;
    message::IMessage* receive(const message::IMessage* message) override;
};

class ActivateServerPointPoster : public message::SelfPoster {
public:
    struct MessageData {
        IControlEnvironment* environment;
        std::intptr_t serverHandle;
        std::uint16_t flags;
    };
    using Request = message::Message<MessageData, true>;

    ~ActivateServerPointPoster() override = default;
    message::IMessage* receive(const message::IMessage* message) override;
};

// Built after the queue statics name the engine's main queue, so that every sender and poster
// registers there. A sender or poster no longer registered posts nothing and a send through it
// answers null: a create then fails, a check answers false with bits 0.
class CtrlEnvMessages {
public:
    CtrlEnvMessages(PlugInManager* owner, IConnect* connect, INodeObserverFactory2* factory);
    CtrlEnvMessages(const CtrlEnvMessages&) = delete;
    CtrlEnvMessages& operator=(const CtrlEnvMessages&) = delete;

    // True when a point was made; its handle is stored through serverHandle.
    bool createServerPoint(const zu::vor::WChar* url, std::intptr_t clientHandle, const ITEMSTATE* state,
                           std::intptr_t* serverHandle, IControlEnvironment& environment);
    // The handle names a point of the environment; a handle it no longer holds reaches nothing.
    void deleteServerPoint(std::intptr_t serverHandle, IControlEnvironment& environment);
    // Posts only when the record's flags are valid.
    void activateServerPoint(std::intptr_t serverHandle, const ITEMSTATE* state,
                             IControlEnvironment& environment);
    // Dropped without a report when the main queue refuses it. A null token is judged as the
    // anonymous caller on the message thread.
    void requestDataChange(std::intptr_t serverHandle, const VarData* value, IControlEnvironment& environment,
                           const security::AccessTokenPtr& token);
    // True when answered. On the message thread itself the point answers at once.
    bool checkAccessRights(std::intptr_t serverHandle, const security::AccessTokenPtr& token,
                           std::uint16_t* bits, IControlEnvironment& environment);
    void requestFlush();
    // Create, delete, flush, request, check, activate.
    void unregisterAll();

private:
    PlugInManager* owner; // not owned
    CreateServerPointSender createSender;
    DeleteServerPointPoster deletePoster;
    FlushPoster flushPoster;
    RequestDataChangePoster requestPoster;
    CheckAccessRightsSender checkSender;
    ActivateServerPointPoster activatePoster;
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
