// The engine object, from which everything the engine keeps in the store is reached: the
// classes it offers, the projects and the processes. Engine thread; the class list is written
// inside the shared lock.
#pragma once

#include "zu/kestro/config/zel/Class.h"
#include "zu/kestro/config/zel/Object.h"
#include "zu/kestro/config/zel/Process.h"
#include "zu/kestro/config/zel/Project.h"
#include "zu/security/ACL.h"
#include "zu/vor/Vector.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class Kestro : public Object {
public:
    explicit Kestro(const Object& object) : Object(object) {}

    static Kestro create(Configuration& configuration);

    vor::Vector<Class> getClasses() const;
    void setClasses(const vor::Vector<Class>& classes);
    vor::Vector<Project> getProjects() const;
    void setProjects(const vor::Vector<Project>& projects);
    vor::Vector<Process> getProcesses() const;
    void setProcesses(const vor::Vector<Process>& processes);
    security::ACL getACL() const;
    void setACL(const security::ACL& acl);

    // Copies of the classes, projects and processes, then the access-control list.
    static void copy(const Kestro& source, Configuration& target, Kestro& destination);
    // The classes, projects and processes, then the engine object.
    void remove();
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
