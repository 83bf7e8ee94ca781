// The creating operations of the configuration subsystem: processes under the computer, folders
// and monads under processes and folders, and the system process with its class monads.
//
// Each creation holds the node it finds or makes until it returns: the body constructors call
// plug-ins and monads, which may take and drop handles on the new node while nothing else needs
// it yet. A body constructor that throws leaves the node registered, as a placeholder that keeps
// its new id while something holds it.
#include "zu/kestro/config/Subsystem.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/MonadLoader.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/ObjectIndex.h"
#include "zu/kestro/config/Process.h"
#include "zu/kestro/config/SubsystemChanging.h"
#include "zu/kestro/monad/AttributeInfo.h"
#include "zu/kestro/monad/ClassInfo.h"
#include "zu/kestro/monad/IAttributeBrowser.h"
#include "zu/kestro/monad/IMonadClass.h"
#include "zu/security/ACL.h"
#include "zu/vor/Exception.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/osdep/OSException.h"

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/SubsystemCreating";

using zu::vor::WideString;

// The detail of a duplicate: the prefix and the name joined as wide text, then made narrow.
[[noreturn]] void ThrowDuplicate(const zu::vor::WChar* prefix, const WideString& name, std::uint32_t line) {
    WideString detail(prefix);
    detail.append(name);
    throw zu::vor::exception::DuplicateException2(zu::vor::NarrowString(detail), k_SourceFile, line);
}

// An empty name would make a node that no path can name.
void CheckName(const WideString& name, std::uint32_t line) {
    if (!Node::isValidName(name)) {
        throw zu::vor::exception::InvalidArgument2("name is not a valid name for a node.", k_SourceFile,
                                                   line);
    }
}

void CheckParent(const NodeHandle& parent, const char* notContainer, std::uint32_t line) {
    if (!parent.exists()) {
        throw zu::vor::exception::NonexistentException2("Parent Node", k_SourceFile, line);
    }
    if (!Node::IsProcess(parent.get()) && !Node::IsFolder(parent.get())) {
        throw zu::vor::exception::InvalidArgument2(notContainer, k_SourceFile, line);
    }
}

// The node a new object takes: a new child of parent, or the placeholder or remote child held in
// child, turned into a placeholder with its observers told it is removed. Registered under the
// next id (a placeholder configured again forgets its old id).
void TakeNode(Subsystem& subsystem, Node& parent, NodeHandle& child, const WideString& name) {
    if (child) {
        child->eviscerate(false, false);
    } else {
        child = new Node(name, &subsystem, &parent);
    }
    subsystem.getObjectIndex().addNode(child.get());
}

void CheckClassRegistered(const Subsystem& subsystem, const WideString& className, std::uint32_t line) {
    if (subsystem.getMonadLoader()->findClass(className) == nullptr) {
        throw zu::vor::exception::NonexistentException2(zu::vor::NarrowString(className), k_SourceFile, line);
    }
}

} // namespace

std::uint32_t Subsystem::newProcess(const WideString& name, bool logging,
                                    const DatabaseParams& loggingDatabase, bool eventLogging,
                                    const DatabaseParams& alarmDatabase,
                                    const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                                    std::uint32_t saveMinutes, std::uint32_t configType) {
    return doNewProcess(name, logging, loggingDatabase, eventLogging, alarmDatabase, dataLoggerTime,
                        dataLoggerId, saveMinutes, VarData(), configType);
}

std::uint32_t Subsystem::newProcess2(const WideString& name, bool logging,
                                     const DatabaseParams& loggingDatabase, bool eventLogging,
                                     const DatabaseParams& alarmDatabase,
                                     const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                                     std::uint32_t saveMinutes, const VarData& dataLoggerSettings,
                                     std::uint32_t configType) {
    return doNewProcess(name, logging, loggingDatabase, eventLogging, alarmDatabase, dataLoggerTime,
                        dataLoggerId, saveMinutes, dataLoggerSettings, configType);
}

std::uint32_t Subsystem::doNewProcess(const WideString& name, bool logging,
                                      const DatabaseParams& loggingDatabase, bool eventLogging,
                                      const DatabaseParams& alarmDatabase,
                                      const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                                      std::uint32_t saveMinutes, const VarData& dataLoggerSettings,
                                      std::uint32_t configType) {
    CheckName(name, __LINE__);
    NodeHandle& computer = getComputerNode();
    NodeHandle child(computer->findChild(name));
    if (child.exists()) {
        if (child->getConfigType() == configType) {
            ThrowDuplicate(u"Process: ", name, __LINE__);
        }
        // A process of another type: changed in the caller's name, under the conflict rule.
        const WideString childName(child->getName());
        modifyProcess2(childName, logging, loggingDatabase, eventLogging, alarmDatabase, dataLoggerTime,
                       dataLoggerId, saveMinutes, dataLoggerSettings, configType);
        return child->getObjectId();
    }
    TakeNode(*this, *computer, child, name);
    child->setBody(new Process(child.get(), saveMinutes, loggingDatabase, alarmDatabase, dataLoggerTime,
                               dataLoggerId, logging, eventLogging, dataLoggerSettings),
                   configType);
    return child->getObjectId();
}

namespace {

std::uint32_t NewFolderUnder(Subsystem& subsystem, const NodeHandle& parent, const WideString& name,
                             std::uint32_t configType) {
    CheckParent(parent, "Parent must be a folder or process", __LINE__);
    CheckName(name, __LINE__);
    NodeHandle child(parent->findChild(name));
    if (child.exists()) {
        if (child->getConfigType() == configType) {
            ThrowDuplicate(u"Monad: ", name, __LINE__);
        }
        // Whatever its body, the object of that name becomes the caller's.
        child->setConfigType(configType);
        return child->getObjectId();
    }
    TakeNode(subsystem, *parent, child, name);
    child->setBody(new Folder(false), configType);
    return child->getObjectId();
}

} // namespace

std::uint32_t Subsystem::newFolder(const WendoURL& parent, const WideString& name, std::uint32_t configType) {
    return NewFolderUnder(*this, getNode(parent, NodeHandle()), name, configType);
}

std::uint32_t Subsystem::newFolder(std::uint32_t parentId, const WideString& name, std::uint32_t configType) {
    return NewFolderUnder(*this, getObjectIndex().findNode(parentId), name, configType);
}

namespace {

std::uint32_t NewMonadUnder(Subsystem& subsystem, const NodeHandle& parent, const WideString& name,
                            const WideString& className, const VarData& attributes, const VarData& state,
                            std::uint32_t configType, bool classMonad) {
    CheckParent(parent, "The parent of a monad must be a process/folder.", __LINE__);
    CheckName(name, __LINE__);
    NodeHandle child(parent->findChild(name));
    if (child.exists()) {
        if (child->getConfigType() == configType) {
            ThrowDuplicate(u"Monad: ", name, __LINE__);
        }
        // A monad of another type: changed in the caller's name, under the conflict rule.
        ModifyMonad(child, *subsystem.getMonadLoader(), className, attributes, state, configType);
        return child->getObjectId();
    }
    TakeNode(subsystem, *parent, child, name);
    child->setBody(
        new Monad(child.get(), *subsystem.getMonadLoader(), className, attributes, state, classMonad, false),
        configType);
    return child->getObjectId();
}

} // namespace

std::uint32_t Subsystem::newMonad(const WendoURL& parent, const WideString& name, const WideString& className,
                                  const VarData& attributes, const VarData& state, std::uint32_t configType,
                                  bool classMonad) {
    // The class first: a path would make a placeholder for a parent that is not there.
    CheckClassRegistered(*this, className, __LINE__);
    return NewMonadUnder(*this, getNode(parent, NodeHandle()), name, className, attributes, state, configType,
                         classMonad);
}

std::uint32_t Subsystem::newMonad(std::uint32_t parentId, const WideString& name, const WideString& className,
                                  const VarData& attributes, const VarData& state, std::uint32_t configType,
                                  bool classMonad) {
    CheckClassRegistered(*this, className, __LINE__);
    return NewMonadUnder(*this, getObjectIndex().findNode(parentId), name, className, attributes, state,
                         configType, classMonad);
}

void Subsystem::loadSystemProcess(const VarData& classConfigurations, const zu::security::ACL& acl,
                                  std::uint32_t configType) {
    const std::uint32_t id = newProcess(WideString(k_ProjectProcessName), true, DatabaseParams(), true,
                                        DatabaseParams(), zu::vor::RelTime(0), 0, 0, configType);
    setACL(id, acl, configType);
    zu::vor::Vector<WideString> classNames;
    getMonadLoader()->getClassMonadNames(classNames);
    for (const WideString& className : classNames) {
        monad::IMonadClass* monadClass = getMonadLoader()->findClass(className);
        const monad::ClassInfo info = monadClass->getClassInfo();
        const WideString& monadName = info.systemInstanceName.empty() ? className : info.systemInstanceName;
        const VarData key(className);
        VarData attributes;
        if (classConfigurations.contains(key)) {
            attributes = classConfigurations.lookup(key);
        } else if (monad::IAttributeBrowser* browser = monadClass->getClassAttributeBrowser()) {
            zu::vor::Vector<WideString> path;
            attributes = buildDefaultAttributes(*browser, path);
        }
        // A class without attribute browser has no defaults: null attributes, which the monad
        // body gives the monad as an empty set.
        newMonad(id, monadName, className, attributes, VarData(), configType, true);
    }
}

VarData Subsystem::buildDefaultAttributes(monad::IAttributeBrowser& browser,
                                          zu::vor::Vector<WideString>& path) {
    const monad::AttributeInfo info = browser.getAttributeInfo(path);
    switch (info.kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
        return info.defaultValue;
    case monad::k_AttributeKindOptionalDictionary:
        if (info.defaultValue.getTypeCode() == VarData::k_Null) {
            return VarData();
        }
        break;
    case monad::k_AttributeKindDictionary:
        break;
    default:
        return VarData();
    }
    VarData result = VarData::makeDictionary();
    for (const WideString& name : info.children) {
        path.push_back(name);
        zu::vor::Vector<WideString> childPath(path);
        path.pop_back();
        VarData child = buildDefaultAttributes(browser, childPath);
        if (child.getTypeCode() != VarData::k_Null) {
            result.set(VarData(name), child);
        }
    }
    return result;
}

} // namespace config
} // namespace kestro
} // namespace zu
