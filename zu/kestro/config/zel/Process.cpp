/*
 * Turns each call on a process into reads or writes of the wrapped store object by property id,
 * leaving the encoding to shared helpers. Nothing is kept between calls, so a getter reads the
 * store afresh. create makes the object under the process class GUID; copy fills an existing one
 * by feeding the source's getters into the destination's setters.
 */
#include "zu/kestro/config/zel/Process.h"

#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/WrapperCalls.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {
// Goes with __LINE__ to the helpers that take a location; the Properties.h ones take none and
// report under their own file.
const char* const k_SourceFile = "zu/kestro/config/zel/Process";
// Position decides which part goes where, and the ids do not ascend: 0xB8C0000B, 0xB8C00012,
// 0xB8C0000C. Sorting them would swap the last two parts of stored databases.
const DatabaseProperties k_LoggingDatabase = {property::k_ProcessLoggingDatabase1,
                                              property::k_ProcessLoggingDatabase2,
                                              property::k_ProcessLoggingDatabase3};
const DatabaseProperties k_EventDatabase = {
    property::k_ProcessEventDatabase1, property::k_ProcessEventDatabase2, property::k_ProcessEventDatabase3};
} // namespace

Process Process::create(Configuration& configuration) {
    // The class GUID gives the property ids their meaning: 0xB8C0000B is the first logging
    // database property here but the class name on a monad.
    return Process(Node::create(configuration, KstProcessID));
}

DatabaseParams Process::getLoggingDatabase() const {
    return GetDatabase(getInterface(), k_LoggingDatabase);
}

void Process::setLoggingDatabase(const DatabaseParams& database) {
    SetDatabase(getInterface(), k_LoggingDatabase, database, {k_SourceFile, __LINE__});
}

DatabaseParams Process::getEventDatabase() const {
    return GetDatabase(getInterface(), k_EventDatabase);
}

void Process::setEventDatabase(const DatabaseParams& database) {
    SetDatabase(getInterface(), k_EventDatabase, database, {k_SourceFile, __LINE__});
}

double Process::getPeriod() const {
    return GetDouble(getInterface(), property::k_ProcessPeriod, {k_SourceFile, __LINE__});
}

void Process::setPeriod(double seconds) {
    SetDouble(getInterface(), property::k_ProcessPeriod, seconds, {k_SourceFile, __LINE__});
}

vor::WideString Process::getPlugInName() const {
    return GetString(getInterface(), property::k_ProcessPlugIn);
}

void Process::setPlugInName(const vor::WideString& name) {
    SetText(getInterface(), property::k_ProcessPlugIn, name, {k_SourceFile, __LINE__});
}

std::uint32_t Process::getSaveMinutes() const {
    return GetNumber(getInterface(), property::k_ProcessSaveMinutes, {k_SourceFile, __LINE__});
}

void Process::setSaveMinutes(std::uint32_t minutes) {
    SetNumber(getInterface(), property::k_ProcessSaveMinutes, minutes, {k_SourceFile, __LINE__});
}

bool Process::isDeployed() const {
    // A stored 2 reads as false, and copy would then write it to the destination as 0.
    return GetBoolean(getInterface(), property::k_ProcessDeployed);
}

void Process::setDeployed(bool deployed) {
    SetBoolean(getInterface(), property::k_ProcessDeployed, deployed);
}

bool Process::getLogging() const {
    return GetBoolean(getInterface(), property::k_ProcessLogging);
}

void Process::setLogging(bool logging) {
    SetBoolean(getInterface(), property::k_ProcessLogging, logging);
}

bool Process::getEventLogging() const {
    return GetBoolean(getInterface(), property::k_ProcessEventLogging);
}

VarData Process::getSettings() const {
    return GetVarData(getInterface(), property::k_ProcessSettings);
}

void Process::setSettings(const VarData& settings) {
    SetVarData(getInterface(), property::k_ProcessSettings, settings);
}

vor::WideString Process::getText() const {
    return GetString(getInterface(), property::k_ProcessText);
}

void Process::setText(const vor::WideString& text) {
    SetText(getInterface(), property::k_ProcessText, text, {k_SourceFile, __LINE__});
}

// Nothing is rolled back here: if a step throws, the values already written stay. A malformed
// settings blob throws from getSettings, by which time the other properties have been copied.
void Process::copy(const Process& source, Configuration& target, Process& destination) {
    Node::copy(source, target, destination);
    destination.setLoggingDatabase(source.getLoggingDatabase());
    destination.setPeriod(source.getPeriod());
    destination.setEventDatabase(source.getEventDatabase());
    destination.setPlugInName(source.getPlugInName());
    destination.setText(source.getText());
    destination.setSaveMinutes(source.getSaveMinutes());
    destination.setDeployed(source.isDeployed());
    destination.setLogging(source.getLogging());
    destination.setSettings(source.getSettings());
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
