/*
 * Works on the shared store through the two interfaces fetched at construction. Lookups start from
 * an id or from a query for the engine class, and getKestro builds on findKestro, adding and
 * committing a default engine object with one project when none is found. Failures of the checked
 * calls are converted with this source name and a line, while isOwnClient calls the service
 * directly and tests each status itself.
 */
#include "zu/kestro/config/zel/Configuration.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/Kestro.h"
#include "zu/kestro/config/zel/Project.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/ZELException.h"
#include "zu/kestro/config/zel/ZelGuid.h"
#include "zu/vor/Exception.h"
#include "zu/vor/Vector.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {
const char* const k_SourceFile = "zu/kestro/config/zel/Configuration";

[[noreturn]] void NoConfiguration3(std::int32_t status) {
    ThrowStatus("Failed to get IzelConfiguration3 interface.", status, k_SourceFile,
                Configuration::k_NoConfiguration3Line);
}
} // namespace

Configuration::Configuration() {
    m_access.getInterfaces(vor::WideString(), m_storage, m_synchronized);
}

bool Configuration::isOwnClient(const vor::Guid& client) {
    if (!m_clientKnown) {
        void* raw = nullptr;
        std::int32_t status = m_storage->QueryInterface(IID_IzelConfiguration3, &raw);
        // Adopted before the status is tested, so the pointer owns the reference on each way out,
        // the throws included.
        const ZelPtr<IzelConfiguration3> configuration3 =
            ZelPtr<IzelConfiguration3>::adopt(static_cast<IzelConfiguration3*>(raw));
        // A status of 0 with a null interface fails too, as ZEL_E_FAIL; a negative status is
        // passed on unchanged.
        if (status < 0 || !configuration3)
            NoConfiguration3(status < 0 ? status : ZEL_E_FAIL);
        ZELGUID id{};
        status = configuration3->GetClientID(&id);
        // A GUID that was not read would take every foreign batch for a null one of our own.
        if (status < 0)
            NoConfiguration3(status);
        m_client = ToGuid(id);
        // Set only once the id has been read: a failed attempt throws before this, so the next
        // call asks the service again.
        m_clientKnown = true;
    }
    return client == m_client;
}

void Configuration::commit() {
    try {
        checked::Commit(m_storage.get());
    } catch (const CzelException& e) {
        ThrowConverted(e, k_SourceFile, k_CommitLine);
    }
}

Object Configuration::getObject(const vor::Guid& id) {
    if (id == vor::Guid())
        throw vor::exception::NotFound2("Storage Key", k_SourceFile, k_NullKeyLine);
    try {
        const ObjectHolder object = checked::GetObject(m_storage.get(), id);
        return Object(object.get());
    } catch (const CzelException& e) {
        ThrowConverted(e, k_SourceFile, __LINE__);
    }
}

Kestro Configuration::findKestro() {
    try {
        const ZelPtr<IzelQuery> query = checked::CreateObjectQuery(m_storage.get(), KstKestroID);
        const ZelPtr<IzelEnumID> ids = checked::EnumObjects(m_storage.get(), query.get());
        vor::Guid id;
        std::uint32_t fetched = 0;
        checked::Next(ids.get(), id, fetched);
        // When the query lists nothing, fetched is 0 and control falls through to the throw after
        // the try block.
        if (fetched == 1) {
            const ObjectHolder object = checked::GetObject(m_storage.get(), id);
            return Kestro(Object(object.get()));
        }
    } catch (const CzelException& e) {
        ThrowConverted(e, k_SourceFile, k_FindKestroLine);
    }
    throw ZELKestroObjNotFound(k_SourceFile, k_NoKestroLine);
}

Kestro Configuration::getKestro() {
    try {
        return findKestro();
    } catch (const ZELKestroObjNotFound&) {
        // Only a store without an engine object gets one.
    }
    Kestro kestro = Kestro::create(*this);
    Project project = Project::create(*this);
    project.setName(u"Default");
    project.setActive(true);
    vor::Vector<Project> projects;
    projects.push_back(project);
    kestro.setProjects(projects);
    // Comes after the project is in the engine object's list; if an earlier step throws, commit is
    // not reached.
    commit();
    return kestro;
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
