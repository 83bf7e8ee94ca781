// copyObject and removeObject: the kind's wrapper does the work.
#include "zu/kestro/config/zel/Class.h"
#include "zu/kestro/config/zel/ClassConfiguration.h"
#include "zu/kestro/config/zel/Connection.h"
#include "zu/kestro/config/zel/Folder.h"
#include "zu/kestro/config/zel/Kestro.h"
#include "zu/kestro/config/zel/Monad.h"
#include "zu/kestro/config/zel/Object.h"
#include "zu/kestro/config/zel/Process.h"
#include "zu/kestro/config/zel/Project.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/SerialPort.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {

const char* const k_SourceFile = "zu/kestro/config/zel/Object";

// A new object of the source's kind in the target, filled by the kind's copy.
template <class T>
Object CopyAs(const Object& source, Configuration& target, const vor::Guid& classId) {
    // The class is given by classId and not implied by T, so Node can fill a folder whose type
    // still reads as k_Folder.
    T destination(Object::create(target, classId));
    T::copy(T(source), target, destination);
    return destination;
}

// The remove methods are not virtual, so T decides what goes along with the object: Object takes
// the object alone, Node its children too, and Monad its connections as well.
template <class T>
void RemoveAs(const Object& object) {
    T(object).remove();
}

} // namespace

// The copy methods of Node, Monad and Kestro call back here for what they own, so one call copies
// a whole subtree. A plain k_Node has no case and ends in TypeError, as do k_Error and
// k_StoreError; such a child therefore stops the copy of its parent.
Object copyObject(const Object& source, Configuration& target) {
    switch (source.getType()) {
    case Object::k_Process:
        return CopyAs<Process>(source, target, KstProcessID);
    case Object::k_Connection:
        return CopyAs<Connection>(source, target, KstConnectionID);
    case Object::k_Kestro:
        return CopyAs<Kestro>(source, target, KstKestroID);
    case Object::k_Class:
        return CopyAs<Class>(source, target, KstClassID);
    case Object::k_Monad:
        return CopyAs<Monad>(source, target, KstMonadID);
    case Object::k_SerialPort:
        return CopyAs<SerialPort>(source, target, KstSerialPortID);
    case Object::k_ClassConfiguration:
        return CopyAs<ClassConfiguration>(source, target, KstClassConfigurationID);
    case Object::k_Project:
        return CopyAs<Project>(source, target, KstProjectID);
    case Object::k_Folder:
        return CopyAs<Node>(source, target, KstFolderID);
    default:
        throw Object::TypeError(k_SourceFile, __LINE__);
    }
}

void removeObject(Object& object) {
    switch (object.getType()) {
    // These three own nothing beyond their children as far as removal goes, so Node's version
    // serves them all.
    case Object::k_Node:
    case Object::k_Process:
    case Object::k_Folder:
        RemoveAs<Node>(object);
        break;
    case Object::k_Monad:
        RemoveAs<Monad>(object);
        break;
    case Object::k_Project:
        RemoveAs<Project>(object);
        break;
    case Object::k_Kestro:
        RemoveAs<Kestro>(object);
        break;
    case Object::k_Connection:
    case Object::k_Class:
    case Object::k_SerialPort:
    case Object::k_ClassConfiguration:
        RemoveAs<Object>(object);
        break;
    default:
        throw Object::TypeError(k_SourceFile, __LINE__);
    }
    // RemoveAs has emptied only its temporary copy of the handle; the caller's keeps its reference
    // and id until this call.
    object.empty();
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
