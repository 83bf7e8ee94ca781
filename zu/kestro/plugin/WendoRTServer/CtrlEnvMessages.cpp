/*
 * Moves the control environments' calls to the message thread: the calling side packs its
 * arguments into a message, and the matching receive unpacks it, finds the point again and acts on
 * it. A handle is a point's address as a number, made in createServerPoint, and it goes back
 * through getPoint rather than being cast, so only a point the environment still knows is touched.
 * The two sent requests bring their result back in an answer message, and a null answer means
 * failure. The posted ones tell the caller nothing of their outcome. A handler's exceptions end
 * inside it, so one bad request does not stop those behind it.
 */
#include "zu/kestro/plugin/WendoRTServer/CtrlEnvMessages.h"

#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/plugin/WendoRTServer/IControlEnvironment.h"
#include "zu/kestro/plugin/WendoRTServer/PlugInManager.h"
#include "zu/kestro/plugin/WendoRTServer/QRXXTControlEnvironment.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPoint.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/WendoURL.h"

#include <memory>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

using message::IMessage;
using message::MessagePtr;

namespace {

// The live point of the environment that the handle names, or null.
ServerPoint* PointOf(IControlEnvironment* environment, std::intptr_t serverHandle) {
    return environment != nullptr ? environment->getPoint(serverHandle) : nullptr;
}

// Null for a null message as well as for one of another type, so callers need only one test before
// they read the payload.
template <typename M>
const M* As(const IMessage* message) noexcept {
    return dynamic_cast<const M*>(message);
}

} // namespace

// With fieldMask 2 and flags 5 the result is 0; with fieldMask 3 it is 5, because bit 1 is set.
// The result alone does not tell missing flags from valid flags of 0.
std::uint16_t ItemStateFlags(const ITEMSTATE* state) noexcept {
    if (state == nullptr || (state->fieldMask & k_ItemStateFlagsValid) == 0) {
        return 0;
    }
    return state->flags;
}

// ---- Message thread.

IMessage* CreateServerPointSender::receive(const IMessage* message) {
    try {
        const Request* request = As<Request>(message);
        // The point takes its environment by reference, so a request without one has to end before
        // the dereference below.
        if (request == nullptr || request->payload().environment == nullptr) {
            return nullptr;
        }
        const MessageData& data = request->payload();
        const zu::vor::WendoURL url(data.url);
        std::unique_ptr<ServerPoint> point(
            new ServerPoint(data.clientHandle, url, *data.environment, connect, factory, data.flags));
        // The point is still held by the unique_ptr while the answer is allocated: if that throws,
        // the point is destroyed and the caller gets no handle to something it was told does not
        // exist. After the release the point is deleted through its handle, by
        // DeleteServerPointPoster.
        IMessage* answer = new Answer(0, point.get());
        point.release();
        return answer;
    } catch (...) {
        // The subscription fails; the message thread runs on.
        return nullptr;
    }
}

IMessage* DeleteServerPointPoster::receive(const IMessage* message) {
    main::ReportingFailures(__FILE__, __LINE__, [&] {
        if (const PointMessage* m = As<PointMessage>(message)) {
            // A handle whose point has gone gives null, and deleting null does nothing, so a
            // second delete for the same handle is harmless as long as getPoint no longer knows
            // it.
            delete PointOf(m->payload().environment, m->payload().serverHandle);
        }
    });
    return nullptr;
}

IMessage* FlushPoster::receive(const IMessage*) {
    // The XT environment delivers what it holds back; the classic one sends at once and is not
    // flushed.
    main::ReportingFailures(__FILE__, __LINE__, [&] {
        // Without an owner or an XT environment there is nothing to flush. The message is not
        // read, since requestFlush posts none.
        if (QRXXTControlEnvironment* xt = owner != nullptr ? owner->getXTEnvironment() : nullptr) {
            xt->flush();
        }
    });
    return nullptr;
}

IMessage* RequestDataChangePoster::receive(const IMessage* message) {
    main::ReportingFailures(__FILE__, __LINE__, [&] {
        const Request* request = As<Request>(message);
        if (request == nullptr || request->payload().environment == nullptr) {
            return;
        }
        const MessageData& data = request->payload();
        ServerPoint* point = data.environment->getPoint(data.serverHandle);
        if (point == nullptr) {
            return;
        }
        // The rights are judged when the write is handled, not when the client asked: a right
        // withdrawn while the message was queued stops the write. The client is not told.
        if ((point->getAccessRights(data.token) & k_AccessBitWrite) == 0) {
            return;
        }
        // The time is the one taken in requestDataChange, so waiting in the queue does not make
        // the write look later than it was asked for.
        point->requestWrite(data.value, data.time);
    });
    return nullptr;
}

IMessage* CheckAccessRightsSender::receive(const IMessage* message) {
    try {
        const Request* request = As<Request>(message);
        ServerPoint* point = request != nullptr
                                 ? PointOf(request->payload().environment, request->payload().serverHandle)
                                 : nullptr;
        if (point == nullptr) {
            return nullptr;
        }
        // An answer with rights 0 differs from no answer: a point that grants nothing makes
        // checkAccessRights return true with bits 0, a missing point makes it return false.
        return new Answer(0, point->getAccessRights(request->payload().token));
    } catch (...) {
        return nullptr;
    }
}

IMessage* ActivateServerPointPoster::receive(const IMessage* message) {
    main::ReportingFailures(__FILE__, __LINE__, [&] {
        const Request* request = As<Request>(message);
        ServerPoint* point = request != nullptr
                                 ? PointOf(request->payload().environment, request->payload().serverHandle)
                                 : nullptr;
        if (point != nullptr) {
            // The flags were checked for validity before posting, so 0 here is a real state and is
            // applied like any other.
            point->applyItemState(request->payload().flags);
        }
    });
    return nullptr;
}

// ---- Calling side.

CtrlEnvMessages::CtrlEnvMessages(PlugInManager* owner_, IConnect* connect, INodeObserverFactory2* factory)
    : owner(owner_), createSender(connect, factory), flushPoster(owner_) {}

bool CtrlEnvMessages::createServerPoint(const zu::vor::WChar* url, std::intptr_t clientHandle,
                                        const ITEMSTATE* state, std::intptr_t* serverHandle,
                                        IControlEnvironment& environment) {
    try {
        MessagePtr request(new CreateServerPointSender::Request(
            0, CreateServerPointSender::MessageData{url, clientHandle, &environment, ItemStateFlags(state)}));
        MessagePtr answer(createSender.surrenderAndSend(request));
        const auto* point = As<CreateServerPointSender::Answer>(answer.get());
        // Either no answer came, because the handler failed or the request was not delivered, or
        // the answer names no point. Both leave serverHandle as the caller had it.
        if (point == nullptr || point->payload() == nullptr) {
            return false;
        }
        if (serverHandle != nullptr) {
            *serverHandle = reinterpret_cast<std::intptr_t>(point->payload());
        }
        return true;
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__);
        return false;
    }
}

void CtrlEnvMessages::deleteServerPoint(std::intptr_t serverHandle, IControlEnvironment& environment) {
    try {
        MessagePtr request(new PointMessage(0, PointOfEnvironment{&environment, serverHandle}));
        deletePoster.surrenderAndPost(request);
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__);
    }
}

void CtrlEnvMessages::activateServerPoint(std::intptr_t serverHandle, const ITEMSTATE* state,
                                          IControlEnvironment& environment) {
    // The mask is tested here instead of calling ItemStateFlags, whose 0 would also stand for
    // missing flags: valid flags of 0 must be posted, missing ones must not.
    if (state == nullptr || (state->fieldMask & k_ItemStateFlagsValid) == 0) {
        return;
    }
    try {
        MessagePtr request(new ActivateServerPointPoster::Request(
            0, ActivateServerPointPoster::MessageData{&environment, serverHandle, state->flags}));
        activatePoster.surrenderAndPost(request);
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__);
    }
}

void CtrlEnvMessages::requestDataChange(std::intptr_t serverHandle, const VarData* value,
                                        IControlEnvironment& environment,
                                        const security::AccessTokenPtr& token) {
    if (value == nullptr) {
        return;
    }
    try {
        // One message, the value copied into it once.
        auto* request = new RequestDataChangePoster::Request(
            0,
            RequestDataChangePoster::MessageData{&environment, serverHandle, VarData(), timer::now(), token});
        // The message is owned before the value is copied into it, so a copy that throws does not
        // leak it. The typed pointer is kept to reach the payload.
        MessagePtr owned(request);
        request->payload().value = *value;
        requestPoster.surrenderAndPost(owned);
    } catch (...) {
        // A full queue refuses a client's write: it is lost, as every write is while the queue
        // is overflown.
    }
}

bool CtrlEnvMessages::checkAccessRights(std::intptr_t serverHandle, const security::AccessTokenPtr& token,
                                        std::uint16_t* bits, IControlEnvironment& environment) {
    // Bits start at 0 and are written back on failure too, so a caller that looks only at them
    // sees no rights rather than an old value.
    std::uint16_t answered = 0;
    bool ok = false;
    try {
        if (owner != nullptr && owner->getOwnerThread().isCurrentThread()) {
            // A send from the message thread to its own queue would never be answered.
            if (ServerPoint* point = PointOf(&environment, serverHandle)) {
                answered = point->getAccessRights(token);
                ok = true;
            }
        } else {
            MessagePtr request(new CheckAccessRightsSender::Request(
                0, CheckAccessRightsSender::MessageData{&environment, serverHandle, token}));
            MessagePtr answer(checkSender.surrenderAndSend(request));
            if (const auto* m = As<CheckAccessRightsSender::Answer>(answer.get())) {
                answered = m->payload();
                ok = true;
            }
        }
    } catch (...) {
        answered = 0;
        ok = false;
    }
    if (bits != nullptr) {
        *bits = answered;
    }
    return ok;
}

void CtrlEnvMessages::requestFlush() {
    try {
        // The handler needs no data, so no message is allocated.
        flushPoster.post(nullptr);
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__);
    }
}

// Nothing is destroyed here: the senders and posters live as long as this object, so a late call
// still finds one to turn it away.
void CtrlEnvMessages::unregisterAll() {
    createSender.unregister();
    deletePoster.unregister();
    flushPoster.unregister();
    requestPoster.unregister();
    checkSender.unregister();
    activatePoster.unregister();
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
