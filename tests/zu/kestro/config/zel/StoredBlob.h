// The bytes of a blob property as the store holds them for the object's client, read and
// written directly.
#pragma once

#include "zu/kestro/config/zel/Object.h"

#include "zel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zelstore {

inline std::vector<std::uint8_t> BlobBytes(const zu::kestro::config::zel::Object& object,
                                           std::uint32_t prop) {
    IzelBlob* blob = nullptr;
    EXPECT_EQ(0, object.getInterface()->GetBlob(prop, &blob));
    std::uint32_t size = 0;
    blob->GetBytes(0, nullptr, &size);
    std::vector<std::uint8_t> out(size);
    std::uint32_t got = 0;
    if (size != 0)
        blob->GetBytes(size, out.data(), &got);
    blob->Release();
    return out;
}

inline void SetBlobBytes(const zu::kestro::config::zel::Object& object, std::uint32_t prop,
                         const std::vector<std::uint8_t>& value) {
    IzelBlob* blob = nullptr;
    ASSERT_EQ(0, object.getInterface()->GetBlob(prop, &blob));
    EXPECT_EQ(0, blob->SetBytes(static_cast<std::uint32_t>(value.size()), value.data()));
    blob->Release();
}

} // namespace zelstore
