/*
 * Checks that GetSystemDirectory returns exactly /c/zu-rt/system; the comparison by size also
 * catches a trailing separator.
 */
#include "zu/kestro/EngineSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EngineSettings, SystemDirectory) {
    const zu::vor::WideString directory = zu::kestro::GetSystemDirectory();
    EXPECT_EQ(std::u16string(u"/c/zu-rt/system"), std::u16string(directory.c_str(), directory.size()));
}

} // namespace
