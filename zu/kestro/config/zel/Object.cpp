/*
 * Ties a handle to one store object through a heap cell with a counted reference and the object's
 * GUID. A handle is complete only with both, and remove empties the cell without deleting it, so
 * the cell pointer is non-null for the handle's whole life. Store failures end differently by
 * operation: construction and create throw through ThrowConverted, refreshID lets the
 * CzelException out, getType returns k_StoreError and remove reports.
 */
#include "zu/kestro/config/zel/Object.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/Configuration.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/ZELException.h"
#include "zu/vor/ExceptionReport.h"

#include <map>
#include <memory>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {

const char* const k_SourceFile = "zu/kestro/config/zel/Object";

using TypeMap = std::map<vor::Guid, Object::Type>;

// Built at the first use; a function-local static is initialised once even when two threads
// arrive together.
const TypeMap& Types() {
    static const TypeMap map = {
        {KstNodeID, Object::k_Node},
        {KstProcessID, Object::k_Process},
        {KstConnectionID, Object::k_Connection},
        {KstKestroID, Object::k_Kestro},
        {KstClassID, Object::k_Class},
        {KstMonadID, Object::k_Monad},
        {KstSerialPortID, Object::k_SerialPort},
        {KstClassConfigurationID, Object::k_ClassConfiguration},
        {KstProjectID, Object::k_Project},
        {KstFolderID, Object::k_Folder},
    };
    return map;
}

} // namespace

Object::Object(IzelObject* object) : m_holder(nullptr) {
    if (object == nullptr)
        throw vor::exception::InvalidArgument(k_SourceFile, __LINE__);
    // The destructor does not run when a constructor throws, so the unique_ptr owns the cell, and
    // with it the reference, until the id has been read.
    std::unique_ptr<ObjectHolder> holder(new ObjectHolder(object));
    try {
        m_id = checked::GetID(object);
    } catch (const CzelException& e) {
        ThrowConverted(e, k_SourceFile, __LINE__);
    }
    m_holder = holder.release();
}

Object::Object(const Object& other) : m_holder(new ObjectHolder(*other.m_holder)), m_id(other.m_id) {}

// Assigns into the existing cell, so a reference obtained earlier from getInterface stays valid
// and then shows the new object.
Object& Object::operator=(const Object& other) {
    *m_holder = *other.m_holder;
    m_id = other.m_id;
    return *this;
}

Object::~Object() {
    delete m_holder;
}

Object Object::create(Configuration& configuration, const vor::Guid& classId) {
    try {
        const ObjectHolder created = checked::CreateInstance(configuration.getStorage(), classId);
        // The handle takes its own reference before created gives up the first one.
        return Object(created.get());
    } catch (const CzelException& e) {
        ThrowConverted(e, k_SourceFile, __LINE__);
    }
}

void Object::refreshID() {
    m_id = checked::GetID(m_holder->get());
}

Object::Type Object::getType() const {
    const TypeMap& types = Types();
    try {
        const auto found = types.find(checked::GetGuid(m_holder->get(), property::k_ClassId));
        // An unknown class and a failed read are kept apart: the observer drops k_Error objects
        // but goes on with k_StoreError.
        return found == types.end() ? k_Error : found->second;
    } catch (const CzelException&) {
        return k_StoreError;
    }
}

void Object::remove() {
    try {
        // The storage and the id both come from the handle, so it is emptied only after the
        // attempt.
        const ZelPtr<IzelStorage> storage = checked::GetStorage(m_holder->get());
        checked::RemoveObject(storage.get(), m_id);
    } catch (const CzelException& e) {
        const ZELException reported("CzelException from IsType", e.status);
        vor::ReportUnexpectedException(&reported, k_SourceFile, __LINE__);
    }
    empty();
}

void Object::empty() noexcept {
    m_holder->reset();
    m_id = vor::Guid();
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
