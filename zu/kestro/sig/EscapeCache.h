// The loop guard's memory of escape reads: per escape command, the payload and time of the
// first successful read of that command. Never emptied; at most one entry per command number, so
// it stays as small as the set of commands in use.
#pragma once

#include "zu/kestro/sig/Streams.h"

#include "wendo/qystatic/VarData.h"
#include "zu/vor/AbsTime.h"

#include <map>

namespace zu {
namespace kestro {
namespace sig {

class EscapeCache {
public:
    // With an entry for command: copies its payload and time out and answers true. Without one:
    // answers false and leaves both untouched.
    bool find(StreamBaseType::EscapeCommand command, VarData& payload, zu::vor::AbsTime& time) const;
    // Adds an entry unless command has one already: the first answer is kept, not the latest.
    void keepFirst(StreamBaseType::EscapeCommand command, const VarData& payload,
                   const zu::vor::AbsTime& time);

private:
    struct Entry {
        VarData payload;
        zu::vor::AbsTime time;
    };
    std::map<StreamBaseType::EscapeCommand, Entry> m_entries;
};

} // namespace sig
} // namespace kestro
} // namespace zu
