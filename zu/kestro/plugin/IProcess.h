// Where a process logs: the databases of a process by name, for the data-logger plug-ins.
//
// Declaration order is the order of the virtual table slots: plug-ins built apart call through
// it.
#pragma once

#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {

namespace config {
struct DatabaseParams;
} // namespace config

namespace plugin {

class IProcess {
public:
    // name must name an existing process.
    virtual const config::DatabaseParams& getLoggingDatabase(const zu::vor::WideString& name) const = 0;
    virtual const config::DatabaseParams& getAlarmDatabase(const zu::vor::WideString& name) const = 0;

protected:
    ~IProcess() = default;
};

} // namespace plugin
} // namespace kestro
} // namespace zu
