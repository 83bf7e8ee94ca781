// Fakes for the tests of creating processes, folders and monads: monad classes whose description,
// attribute browser and failures a test sets, a library that offers them, an attribute browser
// answering from a table of paths, and a data logger that runs a test's action when a process is
// added.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/monad/AttributeInfo.h"
#include "zu/kestro/monad/ClassInfo.h"
#include "zu/kestro/monad/IAttributeBrowser.h"
#include "zu/kestro/monad/IMonadLibrary.h"
#include "zu/kestro/monad/MonadClassBase.h"
#include "zu/kestro/plugin/IDataLoggerPlugIn.h"
#include "zu/vor/RelTime.h"

#include "TreeFixture.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {

// "a/b" for the path a, b; "" for the empty path.
inline std::string PathText(const zu::vor::Vector<zu::vor::WideString>& path) {
    std::string text;
    for (const zu::vor::WideString& name : path) {
        text += (text.empty() ? "" : "/") + Text(name);
    }
    return text;
}

// Answers the record stored for a path, else a record of kind 99 (nothing); records the paths
// asked, in order.
class TableBrowser : public monad::IAttributeBrowser {
public:
    monad::AttributeInfo getAttributeInfo(const zu::vor::Vector<zu::vor::WideString>& path) override {
        asked.push_back(PathText(path));
        auto found = records.find(PathText(path));
        if (found != records.end()) {
            return found->second;
        }
        monad::AttributeInfo none;
        none.kind = 99;
        return none;
    }

    // A record of that kind, default and children.
    void add(const std::string& path, std::uint32_t kind, const VarData& defaultValue,
             std::vector<const char16_t*> children = {}) {
        monad::AttributeInfo info;
        info.kind = kind;
        info.defaultValue = defaultValue;
        for (const char16_t* child : children) {
            info.children.push_back(zu::vor::WideString(child));
        }
        records[path] = info;
    }

    std::map<std::string, monad::AttributeInfo> records;
    std::vector<std::string> asked;
};

// A class that makes no monad object (the body stands in for one) and records what it was asked
// to make; it throws on demand.
class DescribedClass : public monad::MonadClassBase {
public:
    monad::IMonad* newMonad(monad::IMonadRx* host, const VarData& attributes, const VarData& state) override {
        return make("newMonad", host, attributes, state);
    }
    monad::IMonad* newClassMonad(monad::IMonadRx* host, const VarData& attributes,
                                 const VarData& state) override {
        return make("newClassMonad", host, attributes, state);
    }
    IOfflineItemBrowser* getOfflineBrowser(const VarData&) override { return nullptr; }
    monad::IAttributeBrowser* getClassAttributeBrowser() override { return browser; }
    monad::ClassInfo getClassInfo() override {
        monad::ClassInfo info = MonadClassBase::getClassInfo();
        info.systemInstance = systemInstance;
        info.systemInstanceName = systemInstanceName;
        return info;
    }

    bool systemInstance = false;
    zu::vor::WideString systemInstanceName;
    monad::IAttributeBrowser* browser = nullptr;
    bool throwing = false;
    std::function<void(monad::IMonadRx*)> onMake;
    std::vector<std::string> made; // the factory used, per monad
    VarData lastAttributes;
    VarData lastState;

private:
    monad::IMonad* make(const char* factory, monad::IMonadRx* host, const VarData& attributes,
                        const VarData& state) {
        made.push_back(factory);
        lastAttributes = attributes;
        lastState = state;
        if (onMake) {
            onMake(host);
        }
        if (throwing) {
            throw std::runtime_error("no monad");
        }
        return nullptr;
    }
};

// Offers the test's classes under their names; the test owns library and classes.
class ClassLibrary : public monad::IMonadLibrary {
public:
    monad::IMonadClass* getClass(const zu::vor::WideString& name) override {
        for (auto& entry : classes) {
            if (name.equalsNoCase(entry.first)) {
                return entry.second;
            }
        }
        return nullptr;
    }
    zu::vor::Vector<zu::vor::WideString> getClassNames() override {
        zu::vor::Vector<zu::vor::WideString> names;
        for (auto& entry : classes) {
            names.push_back(entry.first);
        }
        return names;
    }
    void release() override {}

    std::vector<std::pair<zu::vor::WideString, DescribedClass*>> classes;
};

// A data logger without its second interface; onAdd runs inside addProcess.
class HookedDataLogger : public plugin::IDataLoggerPlugIn {
public:
    zu::vor::WideString getName() override { return u"logger"; }
    plugin::PlugInType getType() override { return plugin::k_DataLoggerPlugIn; }
    void release() override {}
    void addProcess(const zu::vor::WideString& name, bool, const DatabaseParams&, bool, const DatabaseParams&,
                    const zu::vor::RelTime&) override {
        added.push_back(Text(name));
        if (onAdd) {
            onAdd();
        }
    }
    void modifyProcess(const zu::vor::WideString&, bool, const DatabaseParams&, bool, const DatabaseParams&,
                       const zu::vor::RelTime&) override {}
    void removeProcess(const zu::vor::WideString& name) override { removed.push_back(Text(name)); }
    ILoggerConnect* getLoggerConnect(std::uint32_t) override { return nullptr; }
    void unusedOperation() override {}

    std::function<void()> onAdd;
    std::vector<std::string> added;
    std::vector<std::string> removed;
};

} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
