// The engine's item browser, shared by every browser of the server: the plug-in manager sets it
// once on the message thread before any browser exists, and it is read without a lock.
#pragma once

namespace zu {
namespace kestro {

class IItemBrowser;

namespace plugin {
namespace WendoRTServer {

class ItemBrowserMixin {
public:
    static IItemBrowser* itemBrowser_;

protected:
    ~ItemBrowserMixin() = default;
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
