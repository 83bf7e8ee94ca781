#include "zu/kestro/config/zel/Properties.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/YomInitialize.h"
#include "zu/kestro/config/zel/ZELException.h"

#include <memory>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {

// The texts the store filled in; those still there at the end are freed.
class HandedTexts {
public:
    explicit HandedTexts(std::uint32_t count) : m_texts(new char16_t*[count]()), m_count(count) {}
    HandedTexts(const HandedTexts&) = delete;
    HandedTexts& operator=(const HandedTexts&) = delete;
    ~HandedTexts() {
        for (std::uint32_t i = 0; i < m_count; ++i)
            if (m_texts[i] != nullptr)
                YomFree(m_texts[i]);
    }
    char16_t** data() noexcept { return m_texts.get(); }
    void free(std::uint32_t i) noexcept {
        YomFree(m_texts[i]);
        m_texts[i] = nullptr;
    }

private:
    std::unique_ptr<char16_t*[]> m_texts;
    std::uint32_t m_count;
};

} // namespace

void GetStringArray(const ObjectHolder& object, std::uint32_t prop, vor::Vector<vor::WideString>& texts) {
    try {
        std::uint32_t count = 0;
        checked::GetStringArray(object.get(), prop, 0, nullptr, count);
        if (count == 0)
            return;
        const std::uint32_t capacity = count;
        HandedTexts handed(capacity);
        checked::GetStringArray(object.get(), prop, capacity, handed.data(), count);
        // Another client may have added texts since the count: no more than the array is read.
        const std::uint32_t n = count < capacity ? count : capacity;
        texts.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            texts.push_back(vor::WideString(handed.data()[i]));
            handed.free(i);
        }
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/GetStringArray", __LINE__);
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
