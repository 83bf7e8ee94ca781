// A fake monad class for the tests of monad and item bodies: the class "Fake", entered into a
// subsystem's class loader through a library of the test's own, makes fake monads (or null,
// when told to), and every call that reaches class or monad is written into the wiring's call
// log as "class.<op>" or "monad.<op>", beside the calls of the fake end points that serve as
// data items. What a monad answers for a path (entry and status, list, data item, states,
// live edits) is set through the class before or after the monad is made.
#pragma once

#include "support/wiring/CallLog.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/MonadLoader.h"
#include "zu/kestro/config/MonadLoaderTest.h"
#include "zu/kestro/monad/IMonad.h"
#include "zu/kestro/monad/IMonadLibrary.h"
#include "zu/kestro/monad/MonadClassBase.h"
#include "zu/vor/WendoURL.h"

#include "TreeFixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {

// What the monads of the class answer; keys are the texts of relative paths ("" the monad).
struct MonadAnswers {
    struct Entry {
        std::uint32_t status = 2;
        BrowseItem item;
    };
    std::map<std::string, Entry> entries;                 // none: 2, the item left as given
    std::map<std::string, std::vector<BrowseItem>> lists; // none: 2, nothing added
    std::map<std::string, IDataItem*> dataItems;          // by the entry's url text; none: null
    bool hasState = false;
    VarData state;
    bool hasChangedState = false;
    VarData changedState;
    bool liveEdit = false;
    bool throwFromGetState = false; // a std::runtime_error "no state"
};

class FakeMonad : public monad::IMonad {
public:
    FakeMonad(testsupport::CallLog& log, const MonadAnswers& answers, monad::IMonadRx* host)
        : log(log), answers(answers), host(host) {}

    std::uint32_t browseFolder(const zu::vor::WendoURL& url, zu::vor::Vector<BrowseItem>& items) override {
        log.add("monad", "browseFolder " + Text(url));
        auto found = answers.lists.find(Text(url));
        if (found != answers.lists.end()) {
            for (const BrowseItem& item : found->second) {
                items.push_back(item);
            }
        }
        return 2;
    }
    std::uint32_t getItem(const zu::vor::WendoURL& url, BrowseItem& item) override {
        log.add("monad", "getItem " + Text(url));
        auto found = answers.entries.find(Text(url));
        if (found == answers.entries.end()) {
            return 2;
        }
        item = found->second.item;
        return found->second.status;
    }
    IDataItem* getDataItem(const BrowseItem& item) override {
        log.add("monad", "getDataItem " + Text(item.url));
        auto found = answers.dataItems.find(Text(item.url));
        return found != answers.dataItems.end() ? found->second : nullptr;
    }
    bool getState(VarData& state) override {
        log.add("monad", "getState");
        if (answers.throwFromGetState) {
            throw std::runtime_error("no state");
        }
        if (answers.hasState) {
            state = answers.state;
        }
        return answers.hasState;
    }
    bool getChangedState(VarData& state) override {
        log.add("monad", "getChangedState");
        if (answers.hasChangedState) {
            state = answers.changedState;
        }
        return answers.hasChangedState;
    }
    bool attemptLiveEdit(const VarData& attributes) override {
        log.add("monad", "attemptLiveEdit");
        edited = attributes;
        return answers.liveEdit;
    }
    zu::vor::Interface* getInterface(InterfaceID) override { return nullptr; }
    // The class keeps its monads until the test ends, so that they can be looked at afterwards.
    void release() override {
        log.add("monad", "release");
        ++releases;
    }

    ~FakeMonad() override = default;

    testsupport::CallLog& log;
    const MonadAnswers& answers;
    monad::IMonadRx* host;
    VarData edited;
    int releases = 0;
};

class FakeMonadClass : public monad::MonadClassBase {
public:
    explicit FakeMonadClass(testsupport::CallLog& log) : log(log) {}
    ~FakeMonadClass() override = default;

    monad::IMonad* newMonad(monad::IMonadRx* host, const VarData& attributes, const VarData& state) override {
        return make("newMonad", host, attributes, state);
    }
    monad::IMonad* newClassMonad(monad::IMonadRx* host, const VarData& attributes,
                                 const VarData& state) override {
        return make("newClassMonad", host, attributes, state);
    }
    IOfflineItemBrowser* getOfflineBrowser(const VarData&) override { return nullptr; }
    void release() override { log.add("class", "release"); }

    // The monad made last (null when none was made).
    FakeMonad* last() const { return monads.empty() ? nullptr : monads.back().get(); }

    testsupport::CallLog& log;
    MonadAnswers answers;
    bool answerNull = false;
    monad::IMonadRx* lastHost = nullptr;
    VarData lastAttributes;
    VarData lastState;
    std::vector<std::unique_ptr<FakeMonad>> monads;

private:
    monad::IMonad* make(const std::string& op, monad::IMonadRx* host, const VarData& attributes,
                        const VarData& state) {
        log.add("class", op);
        lastHost = host;
        lastAttributes = attributes;
        lastState = state;
        if (answerNull) {
            return nullptr;
        }
        monads.emplace_back(new FakeMonad(log, answers, host));
        return monads.back().get();
    }
};

// The library of the one class; the test owns both.
class FakeMonadLibrary : public monad::IMonadLibrary {
public:
    explicit FakeMonadLibrary(FakeMonadClass& monadClass) : monadClass(monadClass) {}
    ~FakeMonadLibrary() override = default;

    monad::IMonadClass* getClass(const zu::vor::WideString& name) override {
        return name.equalsNoCase(u"Fake") ? &monadClass : nullptr;
    }
    zu::vor::Vector<zu::vor::WideString> getClassNames() override {
        zu::vor::Vector<zu::vor::WideString> names;
        names.push_back(zu::vor::WideString(u"Fake"));
        return names;
    }
    void release() override {}

    FakeMonadClass& monadClass;
};

// Enters the fake class into the subsystem's loader.
inline void AddFakeClass(Subsystem& subsystem, FakeMonadLibrary& library) {
    MonadLoaderTestAccess::addLibrary(*subsystem.getMonadLoader(), &library,
                                      zu::vor::WideString(u"/fake.mnd"));
}

// An entry with the given access, type and options.
inline BrowseItem Entry(std::uint32_t access, StreamDataType type = k_StreamVarData,
                        std::uint32_t options = 0) {
    BrowseItem item;
    item.access = access;
    item.dataType = type;
    item.options = options;
    item.kind = BrowseItem::k_KindDataItem;
    return item;
}

} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
