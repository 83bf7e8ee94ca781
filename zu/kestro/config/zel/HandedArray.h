// An array that the store fills with what it hands out (object references, texts). Entries are
// taken out one by one as they are used; whatever is still in the array at the end, also when
// an exception ends the walk, is given back.
#pragma once

#include <cstdint>
#include <memory>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

template <class T, void (*GiveBack)(T*)>
class HandedArray {
public:
    explicit HandedArray(std::uint32_t count) : m_entries(new T*[count]()), m_count(count) {}
    HandedArray(const HandedArray&) = delete;
    HandedArray& operator=(const HandedArray&) = delete;
    ~HandedArray() {
        for (std::uint32_t i = 0; i < m_count; ++i)
            if (m_entries[i] != nullptr)
                GiveBack(m_entries[i]);
    }

    T** data() noexcept { return m_entries.get(); }
    T* operator[](std::uint32_t i) const noexcept { return m_entries[i]; }
    void giveBack(std::uint32_t i) noexcept {
        if (m_entries[i] != nullptr)
            GiveBack(m_entries[i]);
        m_entries[i] = nullptr;
    }

private:
    std::unique_ptr<T*[]> m_entries;
    std::uint32_t m_count;
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
