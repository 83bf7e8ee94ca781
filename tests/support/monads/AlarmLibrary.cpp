// Alarm.MND: a monad library of two classes, "Alarm" and "Siren", over the framework's class
// list. Its class objects and its library report their release.
#include "support/monads/ModuleReports.h"

#include "zu/kestro/mdf/MonadClassDef.h"
#include "zu/kestro/mdf/MonadLibrary.h"
#include "zu/kestro/monad/MonadClassBase.h"

using zu::kestro::IOfflineItemBrowser;
using zu::kestro::mdf::MonadClassDef;
using zu::kestro::monad::ClassInfo;
using zu::kestro::monad::IMonad;
using zu::kestro::monad::IMonadClass;
using zu::kestro::monad::IMonadLibrary;
using zu::kestro::monad::IMonadRx;

namespace {

// A class that makes no monads; its record carries the name it was defined under.
class AlarmClass : public zu::kestro::monad::MonadClassBase {
public:
    explicit AlarmClass(const MonadClassDef& definition) : m_name(definition.getName()) {}

    IMonad* newMonad(IMonadRx*, const VarData&, const VarData&) override { return nullptr; }
    IOfflineItemBrowser* getOfflineBrowser(const VarData&) override { return nullptr; }
    ClassInfo getClassInfo() override {
        ClassInfo info = MonadClassBase::getClassInfo();
        info.name = m_name;
        return info;
    }
    void release() override {
        const zu::vor::NarrowString event =
            zu::vor::NarrowString("release class ") + zu::vor::NarrowString(m_name);
        zuMonadModuleReport("Alarm", event.c_str());
        delete this;
    }

private:
    zu::vor::WideString m_name;
};

IMonadClass* NewAlarmClass(const MonadClassDef& definition) {
    return new AlarmClass(definition);
}

class AlarmLibrary : public zu::kestro::mdf::MonadLibrary {
public:
    AlarmLibrary() {
        addClass(new MonadClassDef(zu::vor::WideString(u"Alarm"), NewAlarmClass));
        addClass(new MonadClassDef(zu::vor::WideString(u"Siren"), NewAlarmClass));
    }
    void release() override {
        zuMonadModuleReport("Alarm", "release library");
        MonadLibrary::release();
    }
};

} // namespace

extern "C" IMonadLibrary* zu_monads_alarm_NewMonadLibrary() {
    return new AlarmLibrary;
}
