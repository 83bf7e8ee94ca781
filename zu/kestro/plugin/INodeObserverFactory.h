// The path observers that the engine hands to plug-ins: a plug-in follows a path of the
// configuration tree, also one whose node does not exist yet. Called on the message thread only.
#pragma once

namespace zu {
namespace vor {
class WendoURL;
} // namespace vor

namespace kestro {

namespace config {
class NodeObserver;
class INodeObserver;
class NodeObserverRx;
} // namespace config

namespace plugin {

class INodeObserverFactory {
public:
    // A counted handle on a new registration of receiver on an absolute path (kind 1 or 2);
    // other kinds throw InvalidArgument2 "Bad path". The receiver must end its registrations
    // before it is destroyed.
    virtual config::NodeObserver newNodeObserver(const zu::vor::WendoURL& url,
                                                 config::NodeObserverRx& receiver) = 0;
    virtual ~INodeObserverFactory() = default;
};

class INodeObserverFactory2 : public INodeObserverFactory {
public:
    // The same registration as an INodeObserver held once by the caller, who releases it.
    virtual config::INodeObserver* newNodeObserver2(const zu::vor::WendoURL& url,
                                                    config::NodeObserverRx& receiver) = 0;
};

} // namespace plugin
} // namespace kestro
} // namespace zu
