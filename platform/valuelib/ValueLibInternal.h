// What the value library's objects share: the counted base, the live counts and the order.
#pragma once

#include "VarDataGuts.h"

#include <atomic>
#include <cstdint>

namespace valuelib {

extern std::atomic<std::int32_t> g_liveObjects;
extern std::atomic<std::int32_t> g_liveIterators;

// The library's total order of two values (see VarDataGuts.h).
std::int32_t Order(const VarData& a, const VarData& b);

// Lexicographic order of two ranges, a shorter prefix first.
template <typename T>
std::int32_t OrderRanges(const T* a, std::uint32_t na, const T* b, std::uint32_t nb) noexcept {
    const std::uint32_t n = na < nb ? na : nb;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

inline std::int32_t Sign(bool below, bool above) noexcept {
    return below ? -1 : (above ? 1 : 0);
}

// The reference count and the query of one interface I (and its bases) identified by iid. The
// count is atomic; the object is deleted by the release that brings it to 0.
template <typename I>
class Counted : public I {
public:
    std::int32_t queryInterface(const VarDataIID& iid, void** out) override {
        if (out == nullptr) {
            return k_VarDataNoInterface;
        }
        if (!(iid == interfaceId())) {
            *out = nullptr;
            return k_VarDataNoInterface;
        }
        addRef();
        *out = static_cast<I*>(this);
        return k_VarDataOK;
    }
    std::uint32_t addRef() override { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t release() override {
        const std::uint32_t left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) {
            destroy();
        }
        return left;
    }

protected:
    Counted() noexcept : m_count(1) { g_liveObjects.fetch_add(1, std::memory_order_relaxed); }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    virtual ~Counted() { g_liveObjects.fetch_sub(1, std::memory_order_relaxed); }
    // Objects with trailing storage free themselves their own way.
    virtual void destroy() { delete this; }
    virtual const VarDataIID& interfaceId() const noexcept = 0;

private:
    std::atomic<std::uint32_t> m_count;
};

} // namespace valuelib
