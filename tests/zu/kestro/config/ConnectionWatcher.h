// A path observer for the tests of configured and on-demand connections: it writes
// "<tag>.<event>" into the wiring's call log, with the connector of connection events, so that
// path events and wiring calls show in one order. An action may run inside the connection events.
#pragma once

#include "support/wiring/CallLog.h"

#include "zu/kestro/config/NodeObserver.h"

#include <functional>
#include <string>
#include <utility>

namespace zu {
namespace kestro {
namespace config {
namespace test {

class Watcher : public NodeObserverRx {
public:
    Watcher(testsupport::CallLog& log, const std::string& tag) : log(log), tag(tag) {}

    void notifyRemoving() override { log.add(tag, "removing"); }
    void notifyCreated() override { log.add(tag, "created"); }
    void notifyTrueConnectionCreating(const NodeObserverRx* c) override {
        log.add(tag, "connecting").argument = c;
        if (onConnecting) {
            std::function<void()> run = std::move(onConnecting);
            onConnecting = nullptr;
            run();
        }
    }
    void notifyTrueConnectionRemoved(const NodeObserverRx* c) override {
        log.add(tag, "disconnected").argument = c;
        if (onDisconnected) {
            onDisconnected();
        }
    }

    // Runs once, inside the next connection event.
    std::function<void()> onConnecting;
    // Runs inside every disconnection event.
    std::function<void()> onDisconnected;

private:
    testsupport::CallLog& log;
    std::string tag;
};

} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
