// A data-logger plug-in: it logs the values and events of the processes that name it. The engine
// carries none; one comes as a plug-in module.
#pragma once

#include "zu/kestro/plugin/IPlugIn.h"
#include "zu/vor/Interface.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

class VarData;

namespace zu {
namespace vor {
class RelTime;
} // namespace vor

namespace kestro {

class ILoggerConnect;

namespace config {
struct DatabaseParams;
} // namespace config

namespace plugin {

class IDataLoggerPlugIn : public IPlugIn {
public:
    virtual void addProcess(const zu::vor::WideString& name, bool logging,
                            const config::DatabaseParams& loggingDatabase, bool eventLogging,
                            const config::DatabaseParams& alarmDatabase,
                            const zu::vor::RelTime& dataLoggerTime) = 0;
    virtual void modifyProcess(const zu::vor::WideString& name, bool logging,
                               const config::DatabaseParams& loggingDatabase, bool eventLogging,
                               const config::DatabaseParams& alarmDatabase,
                               const zu::vor::RelTime& dataLoggerTime) = 0;
    virtual void removeProcess(const zu::vor::WideString& name) = 0;
    // The connection that monads of a process logging here receive.
    virtual ILoggerConnect* getLoggerConnect(std::uint32_t dataLoggerId) = 0;
    // Holds its place in the table for plug-ins built apart; the engine never calls it.
    virtual void unusedOperation() = 0;
    virtual ~IDataLoggerPlugIn() = default;
};

// Offered through the plug-in's IGetInterface under k_IDataLoggerPlugIn2ID (1110).
class IDataLoggerPlugIn2 : public IDataLoggerPlugIn, public zu::vor::Interface {
public:
    virtual void addProcess2(const zu::vor::WideString& name, bool logging,
                             const config::DatabaseParams& loggingDatabase, bool eventLogging,
                             const config::DatabaseParams& alarmDatabase,
                             const zu::vor::RelTime& dataLoggerTime, const VarData& dataLoggerSettings) = 0;
    virtual void modifyProcess2(const zu::vor::WideString& name, bool logging,
                                const config::DatabaseParams& loggingDatabase, bool eventLogging,
                                const config::DatabaseParams& alarmDatabase,
                                const zu::vor::RelTime& dataLoggerTime,
                                const VarData& dataLoggerSettings) = 0;
    virtual bool isEventLogging(const zu::vor::WideString& name) = 0;
    virtual bool isLogging(const zu::vor::WideString& name) = 0;
};

} // namespace plugin
} // namespace kestro
} // namespace zu
