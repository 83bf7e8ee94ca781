// Doubles for the browser's and the process object's tests: the engine's main queue on a thread
// of its own with the queue statics aimed at it, and an item browser that lists folders a test
// gives it by their local path text.
#pragma once

#include "support/TextOf.h"
#include "zu/kestro/IItemBrowser.h"
#include "zu/kestro/message/MessageTestSupport.h"
#include "zu/kestro/plugin/WendoRTServer/ItemBrowserMixin.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace browsertest {

using zu::kestro::BrowseItem;

inline BrowseItem Entry(const char16_t* name, std::uint32_t kind = BrowseItem::k_KindDataItem) {
    BrowseItem item;
    item.name = name;
    item.kind = kind;
    return item;
}

// Lists the folders it was given; any other path answers 1 and, as the tree's monads do, empties
// the list first. Runs on the engine thread; `during` runs after a listing, before the answer.
class FakeItemBrowser : public zu::kestro::IItemBrowser {
public:
    std::uint32_t browseFolder(const zu::vor::WendoURL& url, zu::vor::Vector<BrowseItem>& items) override {
        const std::string path = testsupport::Text(url.toString());
        std::vector<BrowseItem> listing;
        std::function<void()> hook;
        bool found = false;
        {
            std::lock_guard<std::mutex> guard(mutex);
            asked.push_back(path);
            if (throwing) {
                throw std::runtime_error("tree unavailable");
            }
            auto it = folders.find(path);
            found = it != folders.end();
            if (found) {
                listing = it->second;
            }
            hook = during;
        }
        items.clear();
        if (!found) {
            return zu::kestro::k_BrowseNotFound;
        }
        for (const BrowseItem& item : listing) {
            items.push_back(item);
        }
        if (hook) {
            hook();
        }
        return zu::kestro::k_BrowseSuccess;
    }
    std::uint32_t getItem(const zu::vor::WendoURL&, BrowseItem&) override {
        return zu::kestro::k_BrowseNotFound;
    }

    void add(const std::string& path, std::vector<BrowseItem> entries) {
        std::lock_guard<std::mutex> guard(mutex);
        folders[path] = std::move(entries);
    }
    std::vector<std::string> takeAsked() {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<std::string> taken;
        taken.swap(asked);
        return taken;
    }
    void setThrowing(bool on) {
        std::lock_guard<std::mutex> guard(mutex);
        throwing = on;
    }
    void setDuring(std::function<void()> hook) {
        std::lock_guard<std::mutex> guard(mutex);
        during = std::move(hook);
    }

private:
    std::mutex mutex;
    std::map<std::string, std::vector<BrowseItem>> folders;
    std::vector<std::string> asked;
    bool throwing = false;
    std::function<void()> during;
};

// The engine's main queue on its own thread (bounded by maxSize, -1 for none), the statics the
// self senders register through, and the item browser the manager would set.
class EngineQueue {
public:
    EngineQueue(int maxSize = -1, bool gated = false) : thread(factory, maxSize, gated) {
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(&factory);
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(thread.id());
        zu::kestro::plugin::WendoRTServer::ItemBrowserMixin::itemBrowser_ = &tree;
    }
    ~EngineQueue() {
        releaseFiller();
        EXPECT_TRUE(thread.stop());
        zu::kestro::plugin::WendoRTServer::ItemBrowserMixin::itemBrowser_ = nullptr;
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(nullptr);
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(0);
    }
    EngineQueue(const EngineQueue&) = delete;
    EngineQueue& operator=(const EngineQueue&) = delete;

    // Fills a bounded queue with plain messages for a receiver that records them.
    void fill(int count) {
        if (fillPoster == nullptr) {
            fillID = factory.registerReceiver(thread.id(), &filler);
            fillPoster = factory.newPoster(fillID);
        }
        for (int i = 0; i < count; ++i) {
            const msgtest::Plain message(0, i);
            fillPoster->post(&message);
        }
    }
    void releaseFiller() {
        if (fillPoster != nullptr) {
            fillPoster->release();
            fillPoster = nullptr;
            factory.unregisterReceiver(fillID);
        }
    }

    zu::kestro::message::QueueFactory factory;
    msgtest::QueueThread thread;
    FakeItemBrowser tree;
    msgtest::Recorder filler;
    zu::kestro::message::IPoster* fillPoster = nullptr;
    unsigned int fillID = 0;
};

} // namespace browsertest
