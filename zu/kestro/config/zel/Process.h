// The definition of one engine process: a node with where it logs its values and events, its
// period, its plug-in, how often it saves monad state, whether it is deployed and logs, and its
// settings. Engine thread.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/zel/Node.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class Process : public Node {
public:
    explicit Process(IzelObject* object) : Node(object) {}
    explicit Process(const Object& object) : Node(object) {}

    static Process create(Configuration& configuration);

    DatabaseParams getLoggingDatabase() const;
    void setLoggingDatabase(const DatabaseParams& database);
    DatabaseParams getEventDatabase() const;
    void setEventDatabase(const DatabaseParams& database);
    // Seconds, as stored.
    double getPeriod() const;
    void setPeriod(double seconds);
    vor::WideString getPlugInName() const;
    void setPlugInName(const vor::WideString& name);
    // 0: no periodic saving.
    std::uint32_t getSaveMinutes() const;
    void setSaveMinutes(std::uint32_t minutes);
    bool isDeployed() const;
    void setDeployed(bool deployed);
    bool getLogging() const;
    void setLogging(bool logging);
    // Written by other clients only.
    bool getEventLogging() const;
    // The cleared value for an empty blob.
    VarData getSettings() const;
    void setSettings(const VarData& settings);
    vor::WideString getText() const;
    void setText(const vor::WideString& text);

    // Node::copy, then the process's own properties but the event-logging flag.
    static void copy(const Process& source, Configuration& target, Process& destination);
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
