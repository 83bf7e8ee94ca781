/*
 * Reads and writes the engine object's three reference lists and its access-control list, each
 * under a property of its own. The getters build new vectors of handles, so adding or dropping
 * elements in a returned vector reaches the store only through the matching setter. copy and
 * remove treat whole lists through CopiesOf and RemoveEach, which pass each element to the
 * dispatcher for its kind.
 */
#include "zu/kestro/config/zel/Kestro.h"

#include "zu/kestro/config/zel/ObjectLists.h"
#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/References.h"
#include "zu/kestro/config/zel/Schema.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

Kestro Kestro::create(Configuration& configuration) {
    return Kestro(Object::create(configuration, KstKestroID));
}

vor::Vector<Class> Kestro::getClasses() const {
    vor::Vector<Class> classes;
    GetReferenceArray(getInterface(), KstClassID, property::k_KestroClasses, classes);
    return classes;
}

void Kestro::setClasses(const vor::Vector<Class>& classes) {
    _SetReferenceArray(getInterface(), property::k_KestroClasses, classes);
}

vor::Vector<Project> Kestro::getProjects() const {
    vor::Vector<Project> projects;
    GetReferenceArray(getInterface(), KstProjectID, property::k_KestroProjects, projects);
    return projects;
}

void Kestro::setProjects(const vor::Vector<Project>& projects) {
    _SetReferenceArray(getInterface(), property::k_KestroProjects, projects);
}

vor::Vector<Process> Kestro::getProcesses() const {
    vor::Vector<Process> processes;
    GetReferenceArray(getInterface(), KstProcessID, property::k_KestroProcesses, processes);
    return processes;
}

void Kestro::setProcesses(const vor::Vector<Process>& processes) {
    _SetReferenceArray(getInterface(), property::k_KestroProcesses, processes);
}

security::ACL Kestro::getACL() const {
    return GetACL(getInterface(), property::k_KestroACL);
}

void Kestro::setACL(const security::ACL& acl) {
    SetACL(getInterface(), property::k_KestroACL, acl);
}

void Kestro::copy(const Kestro& source, Configuration& target, Kestro& destination) {
    destination.refreshID();
    // The copies are all made before the first list is written, so a copy that throws leaves the
    // destination's lists and access-control list as they were.
    const vor::Vector<Class> classes = CopiesOf(source.getClasses(), target);
    const vor::Vector<Project> projects = CopiesOf(source.getProjects(), target);
    const vor::Vector<Process> processes = CopiesOf(source.getProcesses(), target);
    destination.setClasses(classes);
    destination.setProjects(projects);
    destination.setProcesses(processes);
    destination.setACL(source.getACL());
}

void Kestro::remove() {
    // The lists are read through this handle, so their elements go first: Object::remove empties
    // it.
    RemoveEach(getClasses());
    RemoveEach(getProjects());
    RemoveEach(getProcesses());
    Object::remove();
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
