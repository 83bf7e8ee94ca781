// A project: its active instances give the system process its access-control list and its
// class configurations. Engine thread.
#pragma once

#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/zel/ClassConfiguration.h"
#include "zu/kestro/config/zel/Object.h"
#include "zu/kestro/config/zel/SerialPort.h"
#include "zu/security/ACL.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class Project : public Object {
public:
    explicit Project(IzelObject* object) : Object(object) {}
    explicit Project(const Object& object) : Object(object) {}

    static Project create(Configuration& configuration);

    vor::WideString getName() const;
    void setName(const vor::WideString& name);
    // True only for a flag stored as 1.
    bool isActive() const;
    void setActive(bool active);
    security::ACL getACL() const;
    void setACL(const security::ACL& acl);
    vor::Vector<ClassConfiguration> getClassConfigurations() const;
    void setClassConfigurations(const vor::Vector<ClassConfiguration>& configurations);
    vor::Vector<SerialPort> getSerialPorts() const;
    void setSerialPorts(const vor::Vector<SerialPort>& ports);
    DatabaseParams getDatabase() const;
    void setDatabase(const DatabaseParams& database);
    vor::WideString getText() const;
    void setText(const vor::WideString& text);
    bool getFlag() const;
    void setFlag(bool flag);
    // The bytes of one of the two copied blobs of another project.
    void copyFirstBlob(const Project& from);
    void copySecondBlob(const Project& from);

    // Copies of the class configurations and serial ports, then the name, the database, the
    // flag, the active flag, the access-control list, the two blobs and the text.
    static void copy(const Project& source, Configuration& target, Project& destination);
    // The class configurations and serial ports, then the project.
    void remove();
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
