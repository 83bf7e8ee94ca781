/*
 * Keeps the source's quality apart from what the tag knows of itself and merges the two only in
 * composeQuality. The setters just store, and nothing reaches the owner until publish, so several
 * changes made before it go out as one.
 */
#include "zu/monads/tag/WendoQualityManager.h"

#include "zu/monads/tag/Coercer.h"

namespace zu {
namespace monads {
namespace tag {

void WendoQualityManager::setSourceQuality(const VarData& quality) {
    const std::uint64_t q =
        quality.getTypeCode() == VarData::k_UInt64 ? quality.getUInt64Value() : quality.toUInt32();
    // The cast widens the bit before it is inverted. A 32-bit ~0x40 would be 0xFFFFFFBF and would
    // also clear the high word.
    m_sourceQuality = q & ~static_cast<std::uint64_t>(k_NoValueBit);
}

void WendoQualityManager::setStatus(std::uint32_t status) noexcept {
    // The mark stays until the next publish: a word that arrives twice before it is still sent.
    if (status != m_status) {
        m_statusChanged = true;
    }
    m_status = status;
}

void WendoQualityManager::setCoercerResult(std::uint32_t result) noexcept {
    if (result <= Coercer::k_ClampedLow) {
        m_coercerResult = result;
    }
}

std::uint64_t WendoQualityManager::composeQuality() const {
    std::uint64_t q = m_sourceQuality;
    if (m_owner.hasNoSource()) {
        q |= k_NoSourceBit;
    } else if (!m_hasValue) {
        q |= k_NoValueBit;
    } else if (m_coercerResult == Coercer::k_ClampedHigh) {
        q |= k_HighLimitedBit;
    } else if (m_coercerResult == Coercer::k_ClampedLow) {
        q |= k_LowLimitedBit;
    }
    return q;
}

// Each word is recorded as sent only after the owner's call returns, so one that throws is tried
// again at the next publish.
void WendoQualityManager::publish() {
    const std::uint64_t q = composeQuality();
    if (q != m_lastPublished) {
        m_owner.publishQuality(q);
        m_lastPublished = q;
    }
    if (m_statusChanged) {
        m_owner.publishStatus(m_status);
        m_statusChanged = false;
    }
}

} // namespace tag
} // namespace monads
} // namespace zu
