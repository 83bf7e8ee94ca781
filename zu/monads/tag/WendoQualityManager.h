// The tag's quality word and status word. It keeps what the source reported and what the tag
// knows of itself, composes the quality its readers see, and republishes only what changed.
//
// The quality is 64 bits: the high word holds the protocol's buffer states, the low word the
// quality code. The tag sets at most one of its own low-word bits, in this priority: 8 (no
// source), 0x40 (no known value), 0x400 or 0x200 (the value was clamped high or low).
//
// Engine thread only, like the tag.
#pragma once

#include "zu/monads/tag/IQualityOwner.h"

#include "wendo/qystatic/VarData.h"

#include <cstdint>

namespace zu {
namespace monads {
namespace tag {

class WendoQualityManager {
public:
    static constexpr std::uint32_t k_NoSourceBit = 0x8;
    static constexpr std::uint32_t k_NoValueBit = 0x40;
    static constexpr std::uint32_t k_HighLimitedBit = 0x400;
    static constexpr std::uint32_t k_LowLimitedBit = 0x200;

    explicit WendoQualityManager(IQualityOwner& owner) noexcept : m_owner(owner) {}
    WendoQualityManager(const WendoQualityManager&) = delete;
    WendoQualityManager& operator=(const WendoQualityManager&) = delete;
    virtual ~WendoQualityManager() = default;

    // An unsigned 64-bit value is taken whole; any other value as an unsigned 32-bit low word
    // with a high word of 0. The no-value bit is cleared: the tag decides that itself.
    void setSourceQuality(const VarData& quality);
    // Marks the status for the next publish when it differs from the stored word.
    void setStatus(std::uint32_t status) noexcept;
    void setHasValue() noexcept { m_hasValue = true; }
    void clearHasValue() noexcept { m_hasValue = false; }
    // 0, 1 or 2 (Coercer::Result); other values are ignored.
    void setCoercerResult(std::uint32_t result) noexcept;

    std::uint64_t composeQuality() const;
    // Sends the quality when it differs from the one sent last, then the status when marked.
    void publish();

    std::uint32_t getStatus() const noexcept { return m_status; }

private:
    IQualityOwner& m_owner;
    std::uint32_t m_coercerResult = 0;
    std::uint64_t m_lastPublished = 0;
    std::uint64_t m_sourceQuality = 0;
    std::uint32_t m_status = 0;
    bool m_hasValue = false;
    bool m_statusChanged = false;
};

} // namespace tag
} // namespace monads
} // namespace zu
