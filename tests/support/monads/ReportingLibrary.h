// The library of a test monad module over the framework's class list: its classes, monads and the
// library itself report their release, and every call of the host first goes to the test's call
// hook (ModuleReports.h), which may answer or fail it. A class's newMonad answers a new monad and
// newClassMonad null; both report their arguments and answer as
// "<newMonad|newClassMonad> <class> host <pointer> attributes <text> state <text> answer <pointer>".
//
// Included by one source per module: everything has internal linkage, so the modules, which all
// resolve names globally, never share each other's code.
#pragma once

#include "support/monads/ModuleReports.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/mdf/MonadClassDef.h"
#include "zu/kestro/mdf/MonadLibrary.h"
#include "zu/kestro/monad/MonadBase.h"
#include "zu/kestro/monad/MonadClassBase.h"

#include <initializer_list>
#include <string>

namespace {

using zu::kestro::mdf::MonadClassDef;
using zu::kestro::monad::IMonad;
using zu::kestro::monad::IMonadClass;
using zu::kestro::monad::IMonadLibrary;
using zu::kestro::monad::IMonadRx;

std::string ModuleText(const zu::vor::WideString& text) {
    const zu::vor::NarrowString narrow(text);
    return std::string(narrow.c_str(), narrow.size());
}

class ReportingMonad : public zu::kestro::monad::MonadBase {
public:
    explicit ReportingMonad(const char* module) : m_module(module) {}
    void release() override {
        zuMonadModuleReport(m_module, "release monad");
        delete this;
    }

private:
    const char* m_module;
};

// A class entry that knows its module.
class ReportingDef : public MonadClassDef {
public:
    ReportingDef(const char* module, const char16_t* name, Factory factory)
        : MonadClassDef(zu::vor::WideString(name), factory), m_module(module) {}
    const char* module() const { return m_module; }

private:
    const char* m_module;
};

class ReportingClass : public zu::kestro::monad::MonadClassBase {
public:
    explicit ReportingClass(const MonadClassDef& definition)
        : m_module(static_cast<const ReportingDef&>(definition).module()), m_name(definition.getName()) {}

    IMonad* newMonad(IMonadRx* host, const VarData& attributes, const VarData& state) override {
        IMonad* monad = new ReportingMonad(m_module);
        report("newMonad", host, attributes, state, monad);
        return monad;
    }
    IMonad* newClassMonad(IMonadRx* host, const VarData& attributes, const VarData& state) override {
        report("newClassMonad", host, attributes, state, nullptr);
        return nullptr;
    }
    zu::kestro::IOfflineItemBrowser* getOfflineBrowser(const VarData&) override { return nullptr; }
    zu::kestro::monad::ClassInfo getClassInfo() override {
        const int answer = zuMonadModuleCall(m_module, ("getClassInfo " + ModuleText(m_name)).c_str());
        zu::kestro::monad::ClassInfo info = MonadClassBase::getClassInfo();
        info.name = m_name;
        info.systemInstance = answer != 0;
        return info;
    }
    void release() override {
        zuMonadModuleReport(m_module, ("release class " + ModuleText(m_name)).c_str());
        delete this;
    }

private:
    void report(const char* call, IMonadRx* host, const VarData& attributes, const VarData& state,
                const IMonad* answer) {
        const std::string event =
            std::string(call) + " " + ModuleText(m_name) + " host " + monadtest::PointerText(host) +
            " attributes " + ModuleText(attributes.toUnicodeString()) + " state " +
            ModuleText(state.toUnicodeString()) + " answer " + monadtest::PointerText(answer);
        zuMonadModuleReport(m_module, event.c_str());
    }

    const char* m_module;
    zu::vor::WideString m_name;
};

IMonadClass* NewReportingClass(const MonadClassDef& definition) {
    return new ReportingClass(definition);
}

class ReportingLibrary : public zu::kestro::mdf::MonadLibrary {
public:
    ReportingLibrary(const char* module, std::initializer_list<const char16_t*> names) : m_module(module) {
        for (const char16_t* name : names) {
            addClass(new ReportingDef(module, name, NewReportingClass));
        }
    }
    IMonadClass* getClass(const zu::vor::WideString& name) override {
        zuMonadModuleCall(m_module, ("getClass " + ModuleText(name)).c_str());
        return MonadLibrary::getClass(name);
    }
    zu::vor::Vector<zu::vor::WideString> getClassNames() override {
        zuMonadModuleCall(m_module, "getClassNames");
        return MonadLibrary::getClassNames();
    }
    void release() override {
        zuMonadModuleReport(m_module, "release library");
        MonadLibrary::release();
    }

private:
    const char* m_module;
};

// What a module's entry answers: the call hook's verdict on "entry", then the new library.
IMonadLibrary* NewReportingLibrary(const char* module, std::initializer_list<const char16_t*> names) {
    zuMonadModuleCall(module, "entry");
    return new ReportingLibrary(module, names);
}

} // namespace
