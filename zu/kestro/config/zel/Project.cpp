/*
 * Reads and writes a project's properties directly in the store and treats its class
 * configurations and serial ports as belonging to it: copy duplicates both lists into the target
 * configuration, and remove deletes their objects along with the project. Texts, flags and the
 * access-control list are decoded and encoded again on copying, while the two blobs move as raw
 * bytes.
 */
#include "zu/kestro/config/zel/Project.h"

#include "zu/kestro/config/zel/ObjectLists.h"
#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/References.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/WrapperCalls.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {
const char* const k_SourceFile = "zu/kestro/config/zel/Project";
const DatabaseProperties k_Database = {property::k_ProjectDatabase1, property::k_ProjectDatabase2,
                                       property::k_ProjectDatabase3};
} // namespace

Project Project::create(Configuration& configuration) {
    return Project(Object::create(configuration, KstProjectID));
}

vor::WideString Project::getName() const {
    return GetString(getInterface(), property::k_ProjectName);
}

void Project::setName(const vor::WideString& name) {
    SetText(getInterface(), property::k_ProjectName, name, {k_SourceFile, __LINE__});
}

bool Project::isActive() const {
    return GetBoolean(getInterface(), property::k_ProjectActive);
}

void Project::setActive(bool active) {
    SetBoolean(getInterface(), property::k_ProjectActive, active);
}

security::ACL Project::getACL() const {
    return GetACL(getInterface(), property::k_ProjectACL);
}

void Project::setACL(const security::ACL& acl) {
    SetACL(getInterface(), property::k_ProjectACL, acl);
}

vor::Vector<ClassConfiguration> Project::getClassConfigurations() const {
    vor::Vector<ClassConfiguration> configurations;
    // The class id selects the overload that tries the faster list interface first and must match
    // the element kind. The list is sized by a first count: if that says 3 and the store then
    // reports 5, 3 are returned; if it then reports 2, 2 are.
    GetReferenceArray(getInterface(), KstClassConfigurationID, property::k_ProjectClassConfigurations,
                      configurations);
    return configurations;
}

void Project::setClassConfigurations(const vor::Vector<ClassConfiguration>& configurations) {
    // Writes the whole list, so adding one entry means reading the list, appending to it and
    // passing everything back.
    _SetReferenceArray(getInterface(), property::k_ProjectClassConfigurations, configurations);
}

vor::Vector<SerialPort> Project::getSerialPorts() const {
    vor::Vector<SerialPort> ports;
    GetReferenceArray(getInterface(), KstSerialPortID, property::k_ProjectSerialPorts, ports);
    return ports;
}

void Project::setSerialPorts(const vor::Vector<SerialPort>& ports) {
    _SetReferenceArray(getInterface(), property::k_ProjectSerialPorts, ports);
}

DatabaseParams Project::getDatabase() const {
    return GetDatabase(getInterface(), k_Database);
}

void Project::setDatabase(const DatabaseParams& database) {
    SetDatabase(getInterface(), k_Database, database, {k_SourceFile, __LINE__});
}

vor::WideString Project::getText() const {
    return GetString(getInterface(), property::k_ProjectText);
}

void Project::setText(const vor::WideString& text) {
    SetText(getInterface(), property::k_ProjectText, text, {k_SourceFile, __LINE__});
}

bool Project::getFlag() const {
    return GetBoolean(getInterface(), property::k_ProjectFlag);
}

void Project::setFlag(bool flag) {
    SetBoolean(getInterface(), property::k_ProjectFlag, flag);
}

void Project::copyFirstBlob(const Project& from) {
    // No decoding takes place, so the content need not be understood here. A destination that
    // already has bytes keeps them when the source's blob is empty.
    CopyBlobData(from.getInterface(), getInterface(), property::k_ProjectBytes1);
}

void Project::copySecondBlob(const Project& from) {
    CopyBlobData(from.getInterface(), getInterface(), property::k_ProjectBytes2);
}

void Project::copy(const Project& source, Configuration& target, Project& destination) {
    destination.refreshID();
    // The destination gets objects of its own. With shared references, removing either project
    // would delete the configurations and ports the other still lists.
    destination.setClassConfigurations(CopiesOf(source.getClassConfigurations(), target));
    destination.setSerialPorts(CopiesOf(source.getSerialPorts(), target));
    destination.setName(source.getName());
    destination.setDatabase(source.getDatabase());
    destination.setFlag(source.getFlag());
    destination.setActive(source.isActive());
    // Unlike the blobs, an empty source list still overwrites the destination: it reads as the
    // default list, which is then written out.
    destination.setACL(source.getACL());
    destination.copyFirstBlob(source);
    destination.copySecondBlob(source);
    destination.setText(source.getText());
}

void Project::remove() {
    // The lists are read through the project's own object, so they must be dealt with before it is
    // removed. An exception here leaves the project in place.
    RemoveEach(getClassConfigurations());
    RemoveEach(getSerialPorts());
    Object::remove();
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
