/*
 * Appends a text-array property to the caller's vector: one call asks for the count, a second
 * fills a HandedArray, whose entries are converted and freed one at a time.
 */
#include "zu/kestro/config/zel/Properties.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/HandedArray.h"
#include "zu/kestro/config/zel/YomInitialize.h"
#include "zu/kestro/config/zel/ZELException.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {

void FreeText(char16_t* text) {
    YomFree(text);
}

using HandedTexts = HandedArray<char16_t, FreeText>;

} // namespace

void GetStringArray(const ObjectHolder& object, std::uint32_t prop, vor::Vector<vor::WideString>& texts) {
    try {
        std::uint32_t count = 0;
        checked::GetStringArray(object.get(), prop, 0, nullptr, count);
        if (count == 0)
            return;
        // The second call overwrites count, so the array's size is kept apart: with room for 3, a
        // new count of 5 reads 3 entries and a new count of 2 reads 2.
        const std::uint32_t capacity = count;
        HandedTexts handed(capacity);
        checked::GetStringArray(object.get(), prop, capacity, handed.data(), count);
        // Another client may have added texts since the count: no more than the array is read.
        const std::uint32_t n = count < capacity ? count : capacity;
        texts.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            texts.push_back(vor::WideString(handed[i]));
            // Freed and set to null at once, so that the array's destructor, which also runs when
            // a later push_back throws, does not free it again.
            handed.giveBack(i);
        }
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/GetStringArray", __LINE__);
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
