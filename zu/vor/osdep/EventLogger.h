// The event logger: system events (start, stop, queue states, failures) as console lines
// "<logger name>: <type>: <text>\n" on standard output, filtered by the level that the INI key
// ShowEvents had at module load: 2 prints every event, 1 only errors, any other value none.
#pragma once

#include "zu/vor/Noncopyable.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

class EventLogger : private Noncopyable {
public:
    // Any other value is shown as "Error" but passes the errors-only level only as Error itself.
    enum EventType : std::int32_t { Information = 0, Warning = 1, Error = 2 };

    explicit EventLogger(const WideString& name);
    ~EventLogger();

    // Prints the event when the level lets it through. The texts go to narrow text through the
    // default locale's conversion, whose failure is the only thing that can throw; the text is
    // printed as it is (one that ends in a line feed gives an empty line after it).
    void reportEvent(EventType type, const WideString& text);

private:
    WideString m_name;
};

} // namespace osdep
} // namespace vor
} // namespace zu
