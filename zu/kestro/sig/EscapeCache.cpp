#include "zu/kestro/sig/EscapeCache.h"

namespace zu {
namespace kestro {
namespace sig {

bool EscapeCache::find(StreamBaseType::EscapeCommand command, VarData& payload,
                       zu::vor::AbsTime& time) const {
    const auto it = m_entries.find(command);
    if (it == m_entries.end()) {
        return false;
    }
    payload = it->second.payload;
    time = it->second.time;
    return true;
}

void EscapeCache::keepFirst(StreamBaseType::EscapeCommand command, const VarData& payload,
                            const zu::vor::AbsTime& time) {
    // try_emplace makes no entry when the command has one.
    m_entries.try_emplace(command, Entry{payload, time});
}

} // namespace sig
} // namespace kestro
} // namespace zu
